# The manual page, the copyright file and the Debian package (cpack -G DEB, see scripts/package).
# Included from the top CMakeLists.txt after the program's own install rules.

# Debian wants manual pages and changelogs compressed, with the maximum compression and no time
# stamp in the header (-n), so that the same text always gives the same bytes; man and
# zless read them either way.
function(vornel_gzip source output)
  add_custom_command(
    OUTPUT ${output}
    COMMAND sh -c "gzip -9nc \"$1\" > \"$2\"" sh ${source} ${output}
    DEPENDS ${source}
    VERBATIM)
endfunction()
# The manual page's ranges and defaults are the table of options', as vornel.xml's are.
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/vornel.6
  COMMAND vornel-config --man ${PROJECT_SOURCE_DIR}/data/vornel.6.in ${CMAKE_BINARY_DIR}/vornel.6
  DEPENDS vornel-config ${PROJECT_SOURCE_DIR}/data/vornel.6.in
  COMMENT "Writing the manual page with the table of options' ranges")
vornel_gzip(${CMAKE_BINARY_DIR}/vornel.6 ${CMAKE_BINARY_DIR}/vornel.6.gz)
vornel_gzip(${PROJECT_SOURCE_DIR}/data/changelog ${CMAKE_BINARY_DIR}/changelog.gz)
add_custom_target(vornel_man ALL DEPENDS ${CMAKE_BINARY_DIR}/vornel.6.gz ${CMAKE_BINARY_DIR}/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/vornel.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
# The tools' pages are sections of the saver's: their names link there.
foreach(tool vornel-render vornel-config)
  file(CREATE_LINK vornel.6.gz ${CMAKE_BINARY_DIR}/${tool}.6.gz SYMBOLIC)
  install(FILES ${CMAKE_BINARY_DIR}/${tool}.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
endforeach()
# The package's name in lower case, as Debian names the folder, not the project's "Vornel".
install(FILES ${PROJECT_SOURCE_DIR}/data/copyright ${CMAKE_BINARY_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vornel)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vornel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
# vornel_<version>_<architecture>.deb, the name apt-get and dpkg expect.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# CPack takes the build machine's architecture (dpkg --print-architecture); a cross build's
# toolchain file names the target's (cmake/aarch64-linux-gnu.cmake).
if(VORNEL_DEB_HOST_ARCH)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${VORNEL_DEB_HOST_ARCH})
endif()
set(CPACK_PACKAGE_CONTACT "Vornel maintainers <maintainers@users.noreply.c-seed-2a05aba1.example>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CPACK_PACKAGE_CONTACT})
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "particle-gravity screen saver")
# CPack puts the summary first and indents every line of this; an empty line becomes " .".
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Vornel is a full-screen two-dimensional particle simulation. Particles with
random positions, colours and masses pull on one another (or push, across
gravity phases), leave fading trails, wrap round or bounce off the screen
edges or are followed by a camera, and merge when they touch. When few are
left the screen brightens to white, fades, and a new population is born.

The package installs it as a hack of XScreenSaver, with its settings in
XScreenSaver's settings panel; it also runs on its own.")
# The libraries' packages from the linked libraries themselves (dpkg-shlibdeps), so the list
# follows the build instead of being written twice.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS xscreensaver)
# The system-wide settings are the administrator's to edit: a conffile, kept over upgrades.
file(WRITE ${CMAKE_BINARY_DIR}/conffiles "/etc/xdg/vornel/Vornel.ini\n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/conffiles)
# Stripped (Debian keeps debugging symbols in separate packages), with the permissions Debian
# expects whatever the umask of the build.
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
