set(googletest /usr/src/googletest/googletest)
add_library(gtest STATIC ${googletest}/src/gtest-all.cc)
target_include_directories(gtest SYSTEM PUBLIC ${googletest}/include PRIVATE ${googletest})
target_compile_options(gtest PRIVATE -O1)

# xv_add_tests(name [DEPENDS target...] [NEEDS target...] [SHIPPED ALL | file...] [NATIVE file...]
#              [SHARDS file=count...] [EXCLUDE file...])
#
# The program `name`_tests, of all the .cpp files in and below the current folder. Each ...Test.cpp is one CTest test,
# `name`/...Test, in a process of its own. NEEDS are DLLs and programs that the tests load or start; they lie beside
# it. SHIPPED files get the label `shipped`, and so run at 32 bits on every host; NATIVE files are the exceptions to
# ALL. SHARDS deals a slow file's cases out to several CTest tests, `name`/...Test.1 and so on, which run side by side.
function(xv_add_tests name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "DEPENDS;NEEDS;SHIPPED;NATIVE;SHARDS;EXCLUDE")
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} *.cpp)
    list(REMOVE_ITEM sources "" ${arg_EXCLUDE})
    add_executable(${name}_tests ${sources})
    target_link_libraries(${name}_tests PRIVATE test_support ${arg_DEPENDS})
    # Test bodies take far longer to optimise than to run.
    target_compile_options(${name}_tests PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-O0 -Wa,-mbig-obj>)
    if(arg_NEEDS)
        add_dependencies(${name}_tests ${arg_NEEDS})
    endif()

    foreach(entry IN LISTS arg_SHIPPED arg_NATIVE arg_SHARDS)
        string(REGEX REPLACE "=.*" "" file ${entry})
        if(NOT file STREQUAL ALL AND NOT file IN_LIST sources)
            message(FATAL_ERROR "${name}: there is no ${file}")
        endif()
    endforeach()

    list(FILTER sources INCLUDE REGEX "Test\\.cpp$")
    foreach(file IN LISTS sources)
        set(label "")
        if((arg_SHIPPED STREQUAL ALL OR file IN_LIST arg_SHIPPED) AND NOT file IN_LIST arg_NATIVE)
            set(label shipped)
        endif()
        set(shards 1)
        if(";${arg_SHARDS}" MATCHES ";${file}=([0-9]+)")
            set(shards ${CMAKE_MATCH_1})
        endif()
        xv_add_test_file(${name} ${file} ${shards} "${label}")
    endforeach()
endfunction()

function(xv_add_test_file name file shards label)
    cmake_path(REMOVE_EXTENSION file OUTPUT_VARIABLE stem)
    foreach(shard RANGE 1 ${shards})
        set(test ${name}/${stem})
        set(environment "")
        if(shards GREATER 1)
            math(EXPR index "${shard} - 1")
            string(APPEND test .${shard})
            set(environment GTEST_TOTAL_SHARDS=${shards} GTEST_SHARD_INDEX=${index})
        endif()
        add_test(NAME ${test} COMMAND ${PROJECT_SOURCE_DIR}/scripts/run-test $<TARGET_FILE:${name}_tests> --file=${file})
        set_tests_properties(${test} PROPERTIES LABELS "${label}" ENVIRONMENT "${environment}")
        if(shards GREATER 1)
            # Slow tests start first, and have time to spare on a busy machine.
            set_tests_properties(${test} PROPERTIES COST 100 TIMEOUT 1200)
        endif()
    endforeach()
endfunction()
