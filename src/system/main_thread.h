#pragma once
// Which thread is the process's main thread; each system answers it its own way.

namespace kadrel {

/// True on the thread that started the program.
bool is_main_thread();

}  // namespace kadrel
