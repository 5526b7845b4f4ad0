# Install rules: the tree a Linux user expects, with GNUInstallDirs' folders.
#   bin/kadrel                                  the program              (component program)
#   share/man/man1/kadrel.1.gz                  its manual
#   share/bash-completion/completions/kadrel    its shell completion
#   lib/kadrel/kadrel-desktop.so                the desktop window       (component desktop)
#   share/applications/ID.desktop               the menu entry
#   share/icons/hicolor/*/apps/ID.{svg,png}     the icon
#   share/metainfo/ID.metainfo.xml              the AppStream data
#   share/doc/kadrel/LICENSE                    the licence              (component licence)
# The Debian packages (cmake/package.cmake) carry their own doc files instead:
# share/doc/PACKAGE/copyright and changelog.Debian.gz, with lintian's overrides
# in share/lintian/overrides/PACKAGE, installed only when a component is
# installed on its own (EXCLUDE_FROM_ALL), as CPack does.
set(data_dir ${PROJECT_SOURCE_DIR}/data)
set(made_dir ${PROJECT_BINARY_DIR}/data)
set(id ${KADREL_APPLICATION_ID})

# The release the AppStream data describes names the date the manual carries;
# it must be this build's version.
file(STRINGS ${data_dir}/${id}.metainfo.xml release_line REGEX "<release " LIMIT_COUNT 1)
string(REGEX MATCH "version=\"([^\"]*)\" date=\"([^\"]*)\"" release_found "${release_line}")
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "data/${id}.metainfo.xml describes release ${CMAKE_MATCH_1} first, "
                      "not ${PROJECT_VERSION}: add the new release there (and to data/debian/changelog)")
endif()
set(KADREL_RELEASE_DATE ${CMAKE_MATCH_2})

set(KADREL_MODULE_INSTALL_FULL_DIR ${module_full_dir})
configure_file(${data_dir}/kadrel.1.in ${made_dir}/kadrel.1 @ONLY)
configure_file(${data_dir}/debian/changelog ${made_dir}/changelog.Debian COPYONLY)
# Compressed as Debian keeps them: the most, without the name or time of the file.
add_custom_command(
  OUTPUT ${made_dir}/kadrel.1.gz ${made_dir}/changelog.Debian.gz
  COMMAND gzip -9nkf kadrel.1 changelog.Debian
  DEPENDS ${made_dir}/kadrel.1 ${made_dir}/changelog.Debian
  WORKING_DIRECTORY ${made_dir}
  COMMENT "Compressing the manual and the Debian changelog"
  VERBATIM)
add_custom_target(kadrel_data ALL DEPENDS ${made_dir}/kadrel.1.gz ${made_dir}/changelog.Debian.gz)

install(TARGETS kadrel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
install(FILES ${made_dir}/kadrel.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT program)
install(FILES ${data_dir}/kadrel.bash-completion DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME kadrel COMPONENT program)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT licence)

if(KADREL_DESKTOP)
  # A module is loaded, never run: no execute bits.
  install(TARGETS kadrel_desktop LIBRARY DESTINATION ${KADREL_MODULE_INSTALL_DIR} COMPONENT desktop
          PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  install(FILES ${data_dir}/${id}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT desktop)
  install(FILES ${data_dir}/${id}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT desktop)
  install(FILES ${data_dir}/icons/scalable/${id}.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
          COMPONENT desktop)
  foreach(size 48x48 128x128 256x256)
    install(FILES ${data_dir}/icons/${size}/${id}.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps
            COMPONENT desktop)
  endforeach()
endif()

# Each Debian package's own doc folder and lintian overrides.
set(program_package kadrel)
set(desktop_package kadrel-desktop)
foreach(component program desktop)
  if(component STREQUAL desktop AND NOT KADREL_DESKTOP)
    continue()
  endif()
  install(FILES ${data_dir}/debian/copyright ${made_dir}/changelog.Debian.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${${component}_package} COMPONENT ${component} EXCLUDE_FROM_ALL)
  install(FILES ${data_dir}/debian/${${component}_package}.lintian-overrides DESTINATION
          ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME ${${component}_package} COMPONENT ${component}
          EXCLUDE_FROM_ALL)
endforeach()
