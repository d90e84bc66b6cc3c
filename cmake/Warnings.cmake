# Warnings for every target of the project, and the sanitizer build.
add_compile_options(-Wall -Wextra -Wshadow -Wnon-virtual-dtor)
if(WERROR)
    add_compile_options(-Werror)
endif()

if(SANITIZE)
    # -O1 keeps the instrumented suite fast enough to run whole; the frame
    # pointers keep its reports readable.
    add_compile_options(-O1 -fsanitize=address,undefined -fno-sanitize-recover=all
                        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

if(FUZZ AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "FUZZ=ON needs clang (libFuzzer)")
endif()
