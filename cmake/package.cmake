# The Debian packages, made by CPack from the install rules' components
# (scripts/package.sh builds them):
#   kadrel          the program (component program): Depends on ffmpeg and on what
#                   dpkg-shlibdeps finds it linked to, nothing of GTK or WebKit
#   kadrel-desktop  the desktop window (component desktop): Depends on kadrel of the
#                   same version and, through dpkg-shlibdeps, on GTK 3 and WebKitGTK 4.1
set(KADREL_MAINTAINER "Kadrel developers <kadrel@users.noreply.github.com>")
set(KADREL_DEBIAN_REVISION 1)
set(KADREL_PACKAGE_VERSION ${PROJECT_VERSION}-${KADREL_DEBIAN_REVISION})

# The Debian changelog's newest entry must be this package's version.
file(STRINGS ${PROJECT_SOURCE_DIR}/data/debian/changelog changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^kadrel \\(${KADREL_PACKAGE_VERSION}\\) ")
  message(FATAL_ERROR "data/debian/changelog begins with \"${changelog_top}\", not version ${KADREL_PACKAGE_VERSION}: "
                      "add the new version's entry there")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kadrel)
set(CPACK_PACKAGE_VENDOR "The Kadrel developers")
set(CPACK_PACKAGE_CONTACT ${KADREL_MAINTAINER})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/package_binaries.cmake)
set(CPACK_KADREL_OBJCOPY ${CMAKE_OBJCOPY})

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL program)
if(KADREL_DESKTOP)
  list(APPEND CPACK_COMPONENTS_ALL desktop)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${KADREL_DEBIAN_REVISION})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${KADREL_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME kadrel)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_DEPENDS ffmpeg)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SUGGESTS kadrel-desktop)
set(CPACK_DEBIAN_PROGRAM_DESCRIPTION
    "five short-video drafts from a brief, a style reference and footage
Kadrel turns a short written brief (English or Thai), one style-reference
video and 1 to 24 footage clips into five short-video drafts, one each for
Instagram, TikTok, Facebook, YouTube and X. It measures the reference's
cutting rhythm and the footage's scenes with FFmpeg, lays out a cut per
platform that follows that rhythm, renders and verifies each draft, and
leaves a run folder with cut lists, MLT projects for Shotcut, texts, an
illustrated editing guide and a review page.

This package holds the command line, kadrel --preview. The desktop window
comes with the package kadrel-desktop.")

set(CPACK_DEBIAN_DESKTOP_PACKAGE_NAME kadrel-desktop)
# gio (libglib2.0-bin) opens the run folder with the desktop's own handler; Shotcut is where the drafts are finished.
set(CPACK_DEBIAN_DESKTOP_PACKAGE_DEPENDS "kadrel (= ${KADREL_PACKAGE_VERSION}), libglib2.0-bin")
set(CPACK_DEBIAN_DESKTOP_PACKAGE_RECOMMENDS shotcut)
set(CPACK_DEBIAN_DESKTOP_DESCRIPTION
    "desktop window of Kadrel, the short-video draft maker
Kadrel turns a short written brief, one style-reference video and footage
clips into five short-video drafts, one each for Instagram, TikTok,
Facebook, YouTube and X.

This package holds its desktop window (GTK 3 and WebKitGTK): the brief
editor, the pickers, the run's progress, the review of the drafts and the
hand-off to Shotcut, with the menu entry, the icons and the AppStream data.")

include(CPack)
