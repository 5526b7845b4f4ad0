#pragma once
// What the program says about itself, the same everywhere it is said: the
// command line's --version, the window's class, the desktop entry and the About.
namespace kadrel {

/// The program's file name and the first word of `kadrel --version`.
inline constexpr const char* PROGRAM_NAME = "kadrel";
/// The licence the About names (LICENSE at the top of the sources).
inline constexpr const char* LICENCE_NAME = "MIT";
inline constexpr const char* COPYRIGHT_NOTICE = "Copyright (c) 2026 The Kadrel developers";

/// The release as X.Y.Z: the build's project version.
const char* product_version();

/// The desktop application's reverse-DNS id: the desktop entry's and the icon's
/// name, the AppStream component, and the window's program class.
const char* application_id();

}  // namespace kadrel
