# What every program carries and how it is installed: the version record and
# the icon MAINICON as named ELF sections of the executable, and the install
# rules for a program (desktop entry, AppStream metainfo, hicolor icons) and for
# a platform library.
#
#   swivlet_add_program_resources(<target>)
#   swivlet_install_program(<target> ID <reverse-dns id> NAME <display name>
#                           NAME_DE <the name in German menus>
#                           SUMMARY <one line> SUMMARY_DE <the line in German>
#                           KEYWORDS <word;...> KEYWORDS_DE <Wort;...>
#                           DESCRIPTION <file of <p> paragraphs, English and xml:lang="de">
#                           SCREENSHOT <PNG under docs/> CAPTION <line> CAPTION_DE <Zeile>)
#   swivlet_install_platform_library(<target>)

set(SWIVLET_RESOURCES_DIR "${PROJECT_SOURCE_DIR}/resources")
set(SWIVLET_RESOURCES_BINARY_DIR "${PROJECT_BINARY_DIR}/resources")

# --- Values of the version record ---------------------------------------------

# The numbers come from project(VERSION); a part the project leaves out is 0.
foreach(part MAJOR MINOR PATCH TWEAK)
    if("${PROJECT_VERSION_${part}}" STREQUAL "")
        set(SWIVLET_VERSION_${part} 0)
    else()
        set(SWIVLET_VERSION_${part} ${PROJECT_VERSION_${part}})
    endif()
endforeach()
set(SWIVLET_VERSION_TEXT
    "${SWIVLET_VERSION_MAJOR}.${SWIVLET_VERSION_MINOR}.${SWIVLET_VERSION_PATCH}.${SWIVLET_VERSION_TWEAK}")

# Russian, code page 1251: language in hex, code page in decimal.
set(SWIVLET_VERSION_TRANSLATION "0x0419 1251")
# The record's translation says code page 1251, so the description is kept
# twice: in UTF-8 for readelf and the metainfo, and as its CP1251 bytes for the
# record's own table. resources_tests checks that the two say the same.
set(SWIVLET_FILE_DESCRIPTION "Компиляция")
set(SWIVLET_FILE_DESCRIPTION_ANSI "\\xCA\\xEE\\xEC\\xEF\\xE8\\xEB\\xFF\\xF6\\xE8\\xFF")

set(SWIVLET_RELEASE_DATE "2026-12-22")
set(SWIVLET_DEVELOPER "The Swivlet developers")
# The project's site, and its host the domain of the maintainer's address.
# The site publishes the checkout's docs/ folder, so a screenshot's address is
# the site's docs/<file> (resources_install_layout checks that the file
# exists). Every address of the project is made from this one value; debian/
# spells it out, and resources_homepage_in_one_place holds it to this value.
set(SWIVLET_HOMEPAGE "https://swivlet.example.org/" CACHE STRING
    "The project's site, ending in /. The default is a placeholder (an example.org \
address): set the real site here, and in debian/control and debian/upstream/metadata, before a release.")
if(NOT SWIVLET_HOMEPAGE MATCHES "^https?://([^/:]+)(:[0-9]+)?/(.*/)?$")
    message(FATAL_ERROR "SWIVLET_HOMEPAGE '${SWIVLET_HOMEPAGE}' is not an http(s) address "
                        "ending in /")
endif()
set(SWIVLET_HOMEPAGE_HOST "${CMAKE_MATCH_1}")
set(SWIVLET_SCREENSHOT_BASE_URL "${SWIVLET_HOMEPAGE}docs/")
set(SWIVLET_DOCS_DIR "${PROJECT_SOURCE_DIR}/docs")

# --- The resources as objects that a program links ----------------------------

configure_file("${SWIVLET_RESOURCES_DIR}/version_record.cpp.in"
               "${SWIVLET_RESOURCES_BINARY_DIR}/version_record.cpp" @ONLY)

# The committed .ico file becomes a C++ array, so the build needs neither Python
# nor an assembler; a changed icon re-runs the configure step.
set(SWIVLET_MAINICON_ICO "${SWIVLET_RESOURCES_DIR}/mainicon.ico")
set(SWIVLET_MAINICON_PNG "${SWIVLET_RESOURCES_DIR}/mainicon.png")
# The hicolor sizes installed, each from resources/icons/mainicon-<size>.png
# but 32, which is the design's own mainicon.png. The window's sizes, made from
# MAINICON at run time, are platform/resources/icon_sizes.h's kWindowIconSides,
# which the resource tests hold to this list.
set(SWIVLET_ICON_SIZES 16 24 32 48 64 128 256)
string(JOIN "," SWIVLET_ICON_SIZES_LIST ${SWIVLET_ICON_SIZES})
set(SWIVLET_ICON_SVG "${SWIVLET_RESOURCES_DIR}/icons/mainicon.svg")

# The bytes of `file` as a C array initializer, twelve to a line.
function(swivlet_bytes_initializer file out)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${file}")
    file(READ "${file}" hex HEX)
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n"
           bytes "${bytes}")
    set(${out} "${bytes}" PARENT_SCOPE)
endfunction()

swivlet_bytes_initializer("${SWIVLET_MAINICON_ICO}" SWIVLET_MAINICON_BYTES)
configure_file("${SWIVLET_RESOURCES_DIR}/mainicon.cpp.in"
               "${SWIVLET_RESOURCES_BINARY_DIR}/mainicon.cpp" @ONLY)
unset(SWIVLET_MAINICON_BYTES)

add_library(program_resources OBJECT
    "${SWIVLET_RESOURCES_BINARY_DIR}/version_record.cpp"
    "${SWIVLET_RESOURCES_BINARY_DIR}/mainicon.cpp")

# Embeds the version record and MAINICON into the executable <target>.
function(swivlet_add_program_resources target)
    # Objects, not a link dependency: unreferenced sections must still reach the
    # executable, and the caller may use either form of target_link_libraries.
    target_sources(${target} PRIVATE $<TARGET_OBJECTS:program_resources>)
endfunction()

# --- Installation ---------------------------------------------------------------

function(swivlet_xml_escape out text)
    string(REPLACE "&" "&amp;" text "${text}")
    string(REPLACE "<" "&lt;" text "${text}")
    string(REPLACE ">" "&gt;" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The width and height of a PNG file, from its IHDR chunk.
function(swivlet_png_size file out_width out_height)
    file(READ "${file}" header LIMIT 24 HEX)
    if(NOT header MATCHES "^89504e470d0a1a0a........49484452(........)(........)$")
        message(FATAL_ERROR "${file} is not a PNG file")
    endif()
    math(EXPR width "0x${CMAKE_MATCH_1}")
    math(EXPR height "0x${CMAKE_MATCH_2}")
    set(${out_width} ${width} PARENT_SCOPE)
    set(${out_height} ${height} PARENT_SCOPE)
endfunction()

# Installs the program <target> to the binary folder with what a desktop needs
# to list and launch it: <id>.desktop, <id>.metainfo.xml and the icon <id>.png.
# The desktop entry's path is the target's property SWIVLET_DESKTOP_ENTRY.
function(swivlet_install_program target)
    set(texts ID NAME NAME_DE SUMMARY SUMMARY_DE DESCRIPTION SCREENSHOT CAPTION CAPTION_DE)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "${texts}" "KEYWORDS;KEYWORDS_DE")
    if(arg_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "swivlet_install_program(${target}): unknown arguments "
                            "${arg_UNPARSED_ARGUMENTS}")
    endif()
    foreach(required ${texts} KEYWORDS KEYWORDS_DE)
        if("${arg_${required}}" STREQUAL "")
            message(FATAL_ERROR "swivlet_install_program(${target}): ${required} is missing")
        endif()
    endforeach()
    if(NOT arg_ID MATCHES "^[A-Za-z][A-Za-z0-9_]*(\\.[A-Za-z][A-Za-z0-9_-]*)+$")
        message(FATAL_ERROR "swivlet_install_program(${target}): ID '${arg_ID}' is not a "
                            "reverse-DNS name such as org.example.Program")
    endif()

    install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

    # The templates name the executable by a generator expression, which
    # file(GENERATE) resolves once the target's file name is known.
    set(program_file "$<TARGET_FILE_NAME:${target}>")
    # The class of the program's windows (WM_CLASS): its file name with a
    # capital first letter.
    get_target_property(wm_class ${target} OUTPUT_NAME)
    if(NOT wm_class)
        set(wm_class "${target}")
    endif()
    string(SUBSTRING "${wm_class}" 0 1 first)
    string(SUBSTRING "${wm_class}" 1 -1 rest)
    string(TOUPPER "${first}" first)
    set(wm_class "${first}${rest}")

    # A desktop entry's lists end with a semicolon; the metainfo lists the
    # same words, the German ones marked as such.
    string(JOIN ";" keywords ${arg_KEYWORDS} "")
    string(JOIN ";" keywords_de ${arg_KEYWORDS_DE} "")
    set(keywords_xml "")
    foreach(language "" _DE)
        set(lang_attribute "")
        if(language)
            set(lang_attribute " xml:lang=\"de\"")
        endif()
        foreach(word ${arg_KEYWORDS${language}})
            swivlet_xml_escape(word_xml "${word}")
            string(APPEND keywords_xml "    <keyword${lang_attribute}>${word_xml}</keyword>\n")
        endforeach()
    endforeach()
    string(STRIP "${keywords_xml}" keywords_xml)
    set(keywords_xml "    ${keywords_xml}")

    swivlet_xml_escape(name_xml "${arg_NAME}")
    swivlet_xml_escape(name_de_xml "${arg_NAME_DE}")
    swivlet_xml_escape(summary_xml "${arg_SUMMARY}")
    swivlet_xml_escape(summary_de_xml "${arg_SUMMARY_DE}")
    swivlet_xml_escape(caption_xml "${arg_CAPTION}")
    swivlet_xml_escape(caption_de_xml "${arg_CAPTION_DE}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${arg_DESCRIPTION}")
    file(READ "${arg_DESCRIPTION}" description_xml)
    string(STRIP "${description_xml}" description_xml)
    string(REPLACE "\n" "\n    " description_xml "    ${description_xml}")

    set(screenshot "${SWIVLET_DOCS_DIR}/${arg_SCREENSHOT}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${screenshot}")
    swivlet_png_size("${screenshot}" screenshot_width screenshot_height)
    set(screenshot_url "${SWIVLET_SCREENSHOT_BASE_URL}${arg_SCREENSHOT}")

    set(out "${CMAKE_CURRENT_BINARY_DIR}/${arg_ID}")
    set_property(TARGET ${target} PROPERTY SWIVLET_DESKTOP_ENTRY "${out}.desktop")
    configure_file("${SWIVLET_RESOURCES_DIR}/program.desktop.in" "${out}.desktop.in" @ONLY)
    configure_file("${SWIVLET_RESOURCES_DIR}/program.metainfo.xml.in" "${out}.metainfo.xml.in"
                   @ONLY)
    file(GENERATE OUTPUT "${out}.desktop" INPUT "${out}.desktop.in")
    file(GENERATE OUTPUT "${out}.metainfo.xml" INPUT "${out}.metainfo.xml.in")

    install(FILES "${out}.desktop" DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
    install(FILES "${out}.metainfo.xml" DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)
    foreach(size ${SWIVLET_ICON_SIZES})
        if(size EQUAL 32)
            set(png "${SWIVLET_MAINICON_PNG}")
        else()
            set(png "${SWIVLET_RESOURCES_DIR}/icons/mainicon-${size}.png")
        endif()
        install(FILES "${png}"
                DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/${size}x${size}/apps
                RENAME "${arg_ID}.png")
    endforeach()
    install(FILES "${SWIVLET_ICON_SVG}"
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps
            RENAME "${arg_ID}.svg")
endfunction()

# A layer of the platform library: the objects of <name>_objects go into
# swivlet_platform, and <name> links that library, for whoever uses the layer.
function(swivlet_platform_layer name)
    target_link_libraries(swivlet_platform PRIVATE ${name}_objects)
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE swivlet_platform)
endfunction()

# Installs the shared platform library <target> where the programs' install
# RPATH looks for it.
function(swivlet_install_platform_library target)
    # Installed side by side, the platform libraries find each other in their own folder.
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN")
    install(TARGETS ${target} LIBRARY DESTINATION ${PLATFORM_LIBDIR})
endfunction()
