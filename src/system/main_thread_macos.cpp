// Darwin (and the BSDs) say it directly.
#include "system/main_thread.h"

#include <pthread.h>

namespace kadrel {

bool is_main_thread() { return ::pthread_main_np() != 0; }

}  // namespace kadrel
