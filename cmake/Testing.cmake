set(googletest /usr/src/googletest/googletest)
add_library(gtest STATIC ${googletest}/src/gtest-all.cc)
target_include_directories(gtest SYSTEM PUBLIC ${googletest}/include PRIVATE ${googletest})
target_compile_options(gtest PRIVATE -O1)

# xv_add_tests(name [DEPENDS target...] [NEEDS target...] [SHIPPED ALL | file...] [EXCLUDE file...])
#
# The program `name`_tests, of all the .cpp files in and below the current folder. Each ...Test.cpp is one CTest test,
# `name`/...Test, in a process of its own. NEEDS are DLLs and programs that the tests load or start; they lie beside
# it. SHIPPED files get the label `shipped`, and so run at 32 bits on every host.
function(xv_add_tests name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "DEPENDS;NEEDS;SHIPPED;EXCLUDE")
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} *.cpp)
    list(REMOVE_ITEM sources "" ${arg_EXCLUDE})
    add_executable(${name}_tests ${sources})
    target_link_libraries(${name}_tests PRIVATE test_support ${arg_DEPENDS})
    # Test bodies take far longer to optimise than to run.
    target_compile_options(${name}_tests PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-O0 -Wa,-mbig-obj>)
    if(arg_NEEDS)
        add_dependencies(${name}_tests ${arg_NEEDS})
    endif()

    foreach(file IN LISTS arg_SHIPPED)
        if(NOT file STREQUAL ALL AND NOT file IN_LIST sources)
            message(FATAL_ERROR "${name}: there is no ${file} to label as shipped")
        endif()
    endforeach()

    list(FILTER sources INCLUDE REGEX "Test\\.cpp$")
    foreach(file IN LISTS sources)
        cmake_path(REMOVE_EXTENSION file OUTPUT_VARIABLE stem)
        add_test(NAME ${name}/${stem}
            COMMAND ${PROJECT_SOURCE_DIR}/scripts/run-test $<TARGET_FILE:${name}_tests> --file=${file})
        if(arg_SHIPPED STREQUAL ALL OR file IN_LIST arg_SHIPPED)
            set_tests_properties(${name}/${stem} PROPERTIES LABELS shipped)
        endif()
    endforeach()
endfunction()
