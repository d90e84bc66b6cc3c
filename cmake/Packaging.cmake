# What an installed tree holds besides the programs and the platform (the
# manual pages), the target of everything that goes into the Debian package,
# and the tests of the package that debian/ builds.
#
# One package rather than one per program plus a library package: the platform
# libraries are private to these two programs (unversioned SONAMEs, no stable
# interface, installed outside the linker's path), so a library package would
# have no other user and would only have to be kept in lock-step by hand.

set(SWIVLET_PACKAGING_DIR "${PROJECT_SOURCE_DIR}/packaging")

# A manual page for each program; a distribution's tools compress them.
foreach(program Swivlet Capsotta)
    install(FILES "${PROJECT_SOURCE_DIR}/docs/man/${program}.1" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
endforeach()

# What the package holds, to build it without the tests and benchmarks.
add_custom_target(package_contents)
add_dependencies(package_contents Swivlet Capsotta swivlet_platform)

if(NOT BUILD_TESTING)
    return()
endif()

# debian/changelog names the upstream version it packages: it must be this one.
# Quick, so it runs with the rest of the suite; its own cases run beside it.
add_test(NAME debian_changelog_version
         COMMAND bash "${SWIVLET_PACKAGING_DIR}/debian_version_test.sh"
                 "${PROJECT_SOURCE_DIR}/debian/changelog" "${SWIVLET_VERSION_TEXT}")
add_test(NAME debian_changelog_version_cases
         COMMAND bash "${SWIVLET_PACKAGING_DIR}/debian_version_test.sh" --self-test)

# dpkg-buildpackage on a copy of the source tree, then the source and binary
# packages checked as a distribution and a user's machine would meet them.
# It builds the whole project once more, so it takes minutes.
add_test(NAME package_deb
         COMMAND bash "${SWIVLET_PACKAGING_DIR}/deb_package_test.sh"
                 "${PROJECT_SOURCE_DIR}" "${SWIVLET_VERSION_TEXT}"
                 "${PROJECT_SOURCE_DIR}/scripts/with-xvfb" "${PROJECT_SOURCE_DIR}/tests/runpath_test.sh")
set_tests_properties(package_deb PROPERTIES LABELS package TIMEOUT 900)
