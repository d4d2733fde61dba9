# cmake -DCHECK=<CheckIncludes.cmake> -DTREE=<fixtures/includes> -P include_rules_test.cmake
#
# The include check on a small tree: every forbidden include is named, and
# nothing else (a comment, an angle include, a header beside the file, one
# found through a parent folder, a forbidden header from a folder that may
# include it); under rules that the tree keeps, the check passes silently.

cmake_minimum_required(VERSION 3.25)

function(run_check rules out_result out_text)
    execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${TREE} -DRULES=${TREE}/${rules} -P ${CHECK}
                    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE error)
    set(${out_result} ${result} PARENT_SCOPE)
    set(${out_text} "${output}${error}" PARENT_SCOPE)
endfunction()

set(expected
    "base/Base.cpp includes mid/Mid.h: base/ may include only base/"
    "mid/Mid.cpp includes base/Secret.h: mid/ may not include base/Secret.h"
    "suite/helpers/Aid.cpp includes mid/Mid.h: suite/helpers/ may include only suite/helpers/, base/"
    "top/Top.cpp includes made/Generated.h: top/ may include only top/, mid/, base/"
    "gone/ has a rule in rules.cmake but is no folder of the tree")

run_check(rules.cmake result text)
if(result EQUAL 0)
    message(FATAL_ERROR "the check passed a tree that breaks its rules:\n${text}")
endif()
foreach(line IN LISTS expected)
    string(FIND "${text}" "${line}\n" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "the check did not say \"${line}\":\n${text}")
    endif()
endforeach()
string(REGEX MATCHALL "[^\n]* includes [^\n]*\n" named "${text}")
list(LENGTH named named_count)
if(NOT named_count EQUAL 4)
    message(FATAL_ERROR "the check named ${named_count} includes, not the 4 that break the rules:\n${text}")
endif()

run_check(rules_met.cmake result text)
if(NOT result EQUAL 0 OR NOT text STREQUAL "")
    message(FATAL_ERROR "the check failed a tree that keeps its rules (${result}):\n${text}")
endif()
