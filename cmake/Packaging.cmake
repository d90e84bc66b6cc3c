# The Debian package "swivlet": both programs, the platform libraries they
# share and what a desktop needs to list them, built by `cpack -G DEB` in any
# configured and built tree (packaging/build-deb makes a release one).
#
# One package rather than one per program plus a library package: the platform
# libraries are private to these two programs (unversioned SONAMEs, no stable
# interface, installed outside the linker's path), so a library package would
# have no other user and would only have to be kept in lock-step by hand.

set(SWIVLET_PACKAGING_DIR "${PROJECT_SOURCE_DIR}/packaging")
set(SWIVLET_PACKAGE_MAINTAINER "${SWIVLET_DEVELOPER} <developers@${SWIVLET_HOMEPAGE_HOST}>"
    CACHE STRING "Maintainer of the Debian package, as Name <address>")

# --- What Debian asks of every package besides the programs -------------------

set(SWIVLET_PACKAGE_DOCDIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/swivlet")

# The changelog's one entry carries the project's version and release date, so
# the two cannot drift apart.
execute_process(COMMAND "${CMAKE_COMMAND}" -E env LC_ALL=C
                        date -u -R -d "${SWIVLET_RELEASE_DATE} 00:00:00 UTC"
                OUTPUT_VARIABLE SWIVLET_RELEASE_DATE_RFC2822
                OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE date_result)
if(NOT date_result EQUAL 0 OR SWIVLET_RELEASE_DATE_RFC2822 STREQUAL "")
    message(FATAL_ERROR "Packaging: cannot turn the release date '${SWIVLET_RELEASE_DATE}' "
                        "into the changelog's date (date exited with ${date_result})")
endif()
set(changelog "${PROJECT_BINARY_DIR}/packaging/changelog")
configure_file("${SWIVLET_PACKAGING_DIR}/changelog.in" "${changelog}" @ONLY)
# Debian wants it compressed at the highest level, without name or time stamp.
execute_process(COMMAND gzip -9nc "${changelog}" OUTPUT_FILE "${changelog}.gz"
                RESULT_VARIABLE gzip_result)
if(NOT gzip_result EQUAL 0)
    message(FATAL_ERROR "Packaging: gzip could not compress ${changelog} (${gzip_result})")
endif()
unset(changelog)

install(FILES "${PROJECT_BINARY_DIR}/packaging/changelog.gz"
              "${SWIVLET_PACKAGING_DIR}/copyright"
        DESTINATION "${SWIVLET_PACKAGE_DOCDIR}")
# A manual page for each program, compressed as Debian wants them too.
foreach(program Swivlet Capsotta)
    set(page "${PROJECT_SOURCE_DIR}/docs/man/${program}.1")
    set(page_gz "${PROJECT_BINARY_DIR}/packaging/${program}.1.gz")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${page}")
    execute_process(COMMAND gzip -9nc "${page}" OUTPUT_FILE "${page_gz}" RESULT_VARIABLE gzip_result)
    if(NOT gzip_result EQUAL 0)
        message(FATAL_ERROR "Packaging: gzip could not compress ${page} (${gzip_result})")
    endif()
    install(FILES "${page_gz}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
endforeach()
unset(page)
unset(page_gz)


# --- CPack ----------------------------------------------------------------------

# The description holds quotes: have CPack escape what it writes to its config.
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME swivlet)
set(CPACK_PACKAGE_VENDOR "${SWIVLET_DEVELOPER}")
set(CPACK_PACKAGE_VERSION "${SWIVLET_VERSION_TEXT}")
set(CPACK_PACKAGE_VERSION_MAJOR "${SWIVLET_VERSION_MAJOR}")
set(CPACK_PACKAGE_VERSION_MINOR "${SWIVLET_VERSION_MINOR}")
set(CPACK_PACKAGE_VERSION_PATCH "${SWIVLET_VERSION_PATCH}")
set(CPACK_PACKAGE_CONTACT "${SWIVLET_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "turned labels at mouse presses and multi-line tooltips")
# Lines of at most 80 characters; an empty line starts a new paragraph.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "Two small desktop programs for X11."
    ""
    "Swivlet opens the window \"Rotierte Schrift\". Every mouse press draws a"
    "small marker at the pointer and a label with an angle, turned by that"
    "random angle about the pressed point."
    ""
    "Capsotta opens the window \"Form1\" with three buttons, two of which show"
    "tooltips of several lines."
    ""
    "Both stand on their own platform libraries over XCB, cairo, fontconfig and"
    "FreeType, which the package carries privately in /usr/${PLATFORM_LIBDIR}.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Stripping drops the symbol table and debug information; the named sections
# of the version record and the icon stay (the package test checks them).
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_NAME swivlet)
set(CPACK_DEBIAN_PACKAGE_VERSION "${SWIVLET_VERSION_TEXT}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${SWIVLET_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Depends comes from the libraries the binaries really need: dpkg-shlibdeps
# runs on the staged files, which it is given their private folder for, so it
# asks no other package for the platform libraries. deb_staging.cmake runs it
# rather than CPack, which would add ldconfig calls for those libraries.
find_program(SWIVLET_DPKG_SHLIBDEPS dpkg-shlibdeps)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(CPACK_PRE_BUILD_SCRIPTS "${SWIVLET_PACKAGING_DIR}/deb_staging.cmake")
set(CPACK_SWIVLET_OBJCOPY "${CMAKE_OBJCOPY}")
set(CPACK_SWIVLET_SHLIBDEPS "${SWIVLET_DPKG_SHLIBDEPS}")
set(CPACK_SWIVLET_PRIVATE_LIBDIR "usr/${PLATFORM_LIBDIR}")
# The window designs are measured in Arial, which fontconfig maps to Liberation
# Sans; the hints ask for DejaVu Sans. Without them the programs fall back to
# whatever font fontconfig's own dependency brought, so these are recommended,
# not required. The Wayland backend loads libdecor with dlopen (so
# dpkg-shlibdeps does not see it) for the title bar on compositors that draw
# none; without it such windows have no title bar.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "fonts-liberation2, fonts-dejavu-core, libdecor-0-0, libdecor-0-plugin-1-cairo")

# Only the default install component goes in, which is where the programs',
# the platform's and the rules above install; a rule that names a component of
# its own (a test program, a benchmark) stays out. It is still one package.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
if(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME)
    set(CPACK_COMPONENTS_ALL "${CMAKE_INSTALL_DEFAULT_COMPONENT_NAME}")
else()
    set(CPACK_COMPONENTS_ALL Unspecified)
endif()

include(CPack)

# What the package holds, to build it without the tests and benchmarks.
add_custom_target(package_contents)
add_dependencies(package_contents Swivlet Capsotta swivlet_platform)

# --- The package's test -------------------------------------------------------

if(NOT BUILD_TESTING)
    return()
endif()
add_test(NAME package_deb
         COMMAND bash "${SWIVLET_PACKAGING_DIR}/deb_package_test.sh"
                 "${CMAKE_CPACK_COMMAND}" "${PROJECT_BINARY_DIR}" "${SWIVLET_VERSION_TEXT}"
                 "${PLATFORM_LIBDIR}" "${PROJECT_SOURCE_DIR}/scripts/with-xvfb"
                 "${PROJECT_SOURCE_DIR}/tests/runpath_test.sh")
set_tests_properties(package_deb PROPERTIES LABELS package TIMEOUT 180)
