#pragma once
// The system this program was built for: the few texts and choices that depend on
// it (the editor the desktop hands drafts to, the guide read first, the desktop's
// words) ask this, so that each can also be shown for the other system in tests.

namespace kadrel {

enum class System { Mac, Linux };

#if defined(__APPLE__)
inline constexpr System THIS_SYSTEM = System::Mac;
#else
inline constexpr System THIS_SYSTEM = System::Linux;
#endif

}  // namespace kadrel
