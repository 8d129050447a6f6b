# What all of our own code is compiled with.
add_library(options INTERFACE)
target_include_directories(options INTERFACE ${PROJECT_SOURCE_DIR}/src)
target_compile_options(options INTERFACE
    $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Werror -Wno-missing-field-initializers -fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=>)
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-O2>)

if(WIN32)
    target_compile_definitions(options INTERFACE UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN _WIN32_WINNT=0x0601)
    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
        # The same floating-point results as at 64 bits, on a stack that callers align to 4 bytes only.
        target_compile_options(options INTERFACE $<$<COMPILE_LANGUAGE:CXX>:-msse2 -mfpmath=sse -mstackrealign>)
    endif()

    # The host's Boost headers, without the rest of its include folder.
    file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/boost-only)
    file(CREATE_LINK /usr/include/boost ${PROJECT_BINARY_DIR}/boost-only/boost SYMBOLIC)
    add_library(boost_headers INTERFACE)
    target_include_directories(boost_headers SYSTEM INTERFACE ${PROJECT_BINARY_DIR}/boost-only)
endif()

# Adds each folder of `parent` that has a CMakeLists.txt.
function(xv_add_folders parent)
    file(GLOB lists CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${parent}/*/CMakeLists.txt)
    foreach(list IN LISTS lists)
        cmake_path(GET list PARENT_PATH folder)
        add_subdirectory(${folder})
    endforeach()
endfunction()

# xv_add_library(name [DEPENDS target...] [EXCLUDE file...])
#
# A library of all the .cpp files in and below the current folder. It is an object library, because the linker would
# drop from an archive the files that only register themselves.
function(xv_add_library name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "DEPENDS;EXCLUDE")
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} *.cpp)
    list(REMOVE_ITEM sources "" ${arg_EXCLUDE})
    add_library(${name} OBJECT ${sources})
    target_link_libraries(${name} PUBLIC options ${arg_DEPENDS})
    # Objects reach only the programs that link their library directly, so every dependent is made to.
    set_target_properties(${name} PROPERTIES INTERFACE_LINK_LIBRARIES_DIRECT ${name})

    # Outside src/, includes start at the root: "rig/scanner/...", "tests/support/...".
    cmake_path(APPEND PROJECT_SOURCE_DIR src OUTPUT_VARIABLE product)
    cmake_path(IS_PREFIX product ${CMAKE_CURRENT_SOURCE_DIR} inProduct)
    if(NOT inProduct)
        target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    endif()
endfunction()

# Whatever generates a header makes this target depend on it, so that the analyser can run without a full build.
add_custom_target(generated_sources)
