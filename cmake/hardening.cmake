# Debian's hardening in Release builds, the build type the package is made from (and the one
# scripts/test runs the unit tests in at -O3, so the determinism hashes are checked with these
# flags): what dpkg-buildflags gives with every hardening feature on, that is fortified libc
# calls, the strong stack protector, format checks, a read-only relocation table and binding at
# start (relro and now). None of them touches floating point. Its -O2 and -g are left out: the
# optimisation is the build type's, and the package is stripped anyway.
#   AUTO: when dpkg-buildflags is there (the package set of scripts/bootstrap installs it)
#   ON:   required, as scripts/package asks; OFF: never
set(VORNEL_DEB_HARDENING AUTO CACHE STRING "Debian's hardening flags (dpkg-buildflags) in Release builds: AUTO, ON or OFF")
set_property(CACHE VORNEL_DEB_HARDENING PROPERTY STRINGS AUTO ON OFF)

# Fortification wants the real libc calls, which the sanitizers replace, and Windows has neither.
if(NOT VORNEL_DEB_HARDENING STREQUAL "OFF" AND NOT WIN32 AND NOT VORNEL_SANITIZE AND NOT VORNEL_TSAN)
  find_program(VORNEL_DPKG_BUILDFLAGS dpkg-buildflags)
  if(VORNEL_DPKG_BUILDFLAGS)
    set(hardening_compile)
    set(hardening_link)
    # A cross build's toolchain file names the target's Debian architecture, whose flags differ.
    set(hardening_arch)
    if(VORNEL_DEB_HOST_ARCH)
      set(hardening_arch DEB_HOST_ARCH=${VORNEL_DEB_HOST_ARCH})
    endif()
    foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
      # From the source folder: the reproducible-build flag maps that folder to ".".
      execute_process(
        COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all ${hardening_arch}
                ${VORNEL_DPKG_BUILDFLAGS} --get ${kind}
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
        OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE status)
      if(NOT status EQUAL 0)
        message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed")
      endif()
      separate_arguments(flags UNIX_COMMAND "${flags}")
      list(FILTER flags EXCLUDE REGEX "^-(O.*|g)$")
      if(kind STREQUAL "LDFLAGS")
        list(APPEND hardening_link ${flags})
      else()
        list(APPEND hardening_compile ${flags})
      endif()
    endforeach()
    add_compile_options("$<$<CONFIG:Release>:${hardening_compile}>")
    add_link_options("$<$<CONFIG:Release>:${hardening_link}>")
    message(STATUS "Release builds are hardened: ${hardening_compile} ${hardening_link}")
  elseif(VORNEL_DEB_HARDENING STREQUAL "ON")
    message(FATAL_ERROR "VORNEL_DEB_HARDENING=ON needs dpkg-buildflags (Debian's dpkg-dev: scripts/bootstrap package)")
  endif()
elseif(VORNEL_DEB_HARDENING STREQUAL "ON" AND NOT WIN32)
  message(FATAL_ERROR "VORNEL_DEB_HARDENING=ON cannot go with a sanitizer")
endif()
