# Run by cpack (CPACK_PRE_BUILD_SCRIPTS) once the package's files are staged in
# CPACK_TEMPORARY_DIRECTORY and before the package is made of them. It does
# what dh_strip and dh_shlibdeps do for a package built the Debian way:
#
# - It removes the sections .comment and .note, which hold no more than the
#   compiler's name and version, from every ELF file (cpack has stripped the
#   symbols and debug information already).
# - It sets Depends from dpkg-shlibdeps. CPack can run that itself, but
#   whenever it does, it also writes postinst and postrm scripts that call
#   ldconfig for any library in /usr/lib or one folder below: that takes in
#   the private /usr/lib/swivlet, where ldconfig has nothing to do.
#
# From the project it gets CPACK_SWIVLET_OBJCOPY, CPACK_SWIVLET_SHLIBDEPS and
# CPACK_SWIVLET_PRIVATE_LIBDIR (relative to the package root).

foreach(setting CPACK_SWIVLET_OBJCOPY CPACK_SWIVLET_SHLIBDEPS CPACK_SWIVLET_PRIVATE_LIBDIR)
    if("${${setting}}" STREQUAL "")
        message(FATAL_ERROR "deb_staging: ${setting} is not set")
    endif()
endforeach()

set(staging "${CPACK_TEMPORARY_DIRECTORY}")
file(GLOB_RECURSE staged_files LIST_DIRECTORIES false "${staging}/*")
set(elf_files "")
foreach(file IN LISTS staged_files)
    if(IS_SYMLINK "${file}")
        continue()
    endif()
    file(READ "${file}" magic LIMIT 4 HEX)
    if(magic STREQUAL "7f454c46")
        list(APPEND elf_files "${file}")
    endif()
endforeach()
if(NOT elf_files)
    message(FATAL_ERROR "deb_staging: no ELF file staged in ${staging}")
endif()

foreach(file IN LISTS elf_files)
    execute_process(COMMAND "${CPACK_SWIVLET_OBJCOPY}" --remove-section=.comment
                            --remove-section=.note "${file}"
                    RESULT_VARIABLE result ERROR_VARIABLE error)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "deb_staging: objcopy failed on ${file}: ${error}")
    endif()
endforeach()

# The private libraries are found in the staged tree, under each component's
# root (all components go into one package) or the staging folder itself.
file(GLOB private_dirs LIST_DIRECTORIES true
     "${staging}/${CPACK_SWIVLET_PRIVATE_LIBDIR}" "${staging}/*/${CPACK_SWIVLET_PRIVATE_LIBDIR}")
list(TRANSFORM private_dirs PREPEND "-l")
# dpkg-shlibdeps reads debian/control of the folder it runs in; an empty one
# does, outside the staged tree.
set(shlibdeps_dir "${staging}.shlibdeps")
file(MAKE_DIRECTORY "${shlibdeps_dir}/debian")
file(WRITE "${shlibdeps_dir}/debian/control" "")
# The package's own libraries belong to no installed package yet: without
# information about them is expected (the package test checks every library
# that the programs load).
execute_process(COMMAND "${CMAKE_COMMAND}" -E env LC_ALL=C "${CPACK_SWIVLET_SHLIBDEPS}"
                        ${private_dirs} --ignore-missing-info -O ${elf_files}
                WORKING_DIRECTORY "${shlibdeps_dir}"
                OUTPUT_VARIABLE shlibdeps_output ERROR_VARIABLE shlibdeps_error
                RESULT_VARIABLE result OUTPUT_STRIP_TRAILING_WHITESPACE)
file(REMOVE_RECURSE "${shlibdeps_dir}")
if(NOT result EQUAL 0 OR NOT shlibdeps_output MATCHES "^shlibs:Depends=(.+)$")
    message(FATAL_ERROR "deb_staging: dpkg-shlibdeps failed (${result}): ${shlibdeps_error}"
                        "${shlibdeps_output}")
endif()
# On success its warnings are left out, as CPack leaves them out: they are all
# about what a private library is (no version in its name, no package yet,
# $ORIGIN outside a debian/ tree) or about libplatform_startup, which the
# programs are bound to for its initialiser alone. The package test checks
# instead that every binary resolves all its libraries and symbols.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CMAKE_MATCH_1}")
message(STATUS "deb_staging: Depends: ${CPACK_DEBIAN_PACKAGE_DEPENDS}")
