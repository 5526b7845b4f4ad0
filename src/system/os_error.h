#pragma once
#include <string>

namespace kadrel {

/// The system's message for an error number, then " (os error N)":
/// "No such file or directory (os error 2)".
std::string os_error_text(int error_number);

/// os_error_text of the current errno.
std::string last_os_error();

}  // namespace kadrel
