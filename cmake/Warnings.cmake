# Warnings for every target of the project, and the sanitizer build.
add_compile_options(-Wall -Wextra -Wshadow $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor>)
# Off unless asked for: a compiler newer than ours may warn where ours does not,
# and that must not stop someone else's build. scripts/setup and CI turn it on.
if(WERROR)
    add_compile_options(-Werror)
endif()

if(SANITIZE)
    # Unoptimised: on two cores -O1 costs more in building than it saves in
    # running the suite. The frame pointers keep the reports readable.
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

if(FUZZ AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "FUZZ=ON needs clang (libFuzzer)")
endif()
