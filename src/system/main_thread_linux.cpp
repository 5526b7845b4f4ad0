// On Linux the main thread's id is the process id.
#include "system/main_thread.h"

#include <sys/syscall.h>
#include <unistd.h>

namespace kadrel {

bool is_main_thread() { return ::syscall(SYS_gettid) == ::getpid(); }

}  // namespace kadrel
