# cmake -DSOURCE_DIR=<tree> -P include_rules_documented_test.cmake
#
# The layer table of docs/architecture.md says what cmake/IncludeRules.cmake
# enforces: a row for every folder the rules name, whose "may include" cell
# names exactly the folders that folder may include and every header it may
# not.

cmake_minimum_required(VERSION 3.25)

include(${SOURCE_DIR}/cmake/IncludeRules.cmake)
file(STRINGS ${SOURCE_DIR}/docs/architecture.md table_rows REGEX "^\\| `[^`]+/` \\|")

set(problems)
foreach(rule IN LISTS NV7_INCLUDE_RULES)
    string(REGEX MATCH "^([^:]+):(.*)$" matched "${rule}")
    set(folder ${CMAKE_MATCH_1})
    string(REGEX MATCHALL "[^ ]+" words "${CMAKE_MATCH_2}")
    set(row)
    foreach(candidate IN LISTS table_rows)
        string(FIND "${candidate}" "| `${folder}/` |" at)
        if(at EQUAL 0)
            set(row "${candidate}")
        endif()
    endforeach()
    if(NOT row)
        list(APPEND problems "no row for ${folder}/")
        continue()
    endif()
    # | folder | library | may include | holds |
    string(REPLACE "|" ";" cells "${row}")
    list(GET cells 3 may_include)
    string(REGEX MATCHALL "`[^`]+/`" documented "${may_include}")
    set(allowed)
    foreach(word IN LISTS words)
        if(word MATCHES "^!(.+)$")
            string(FIND "${may_include}" "`${CMAKE_MATCH_1}`" at)
            if(at EQUAL -1)
                list(APPEND problems "${folder}/: the table does not name ${CMAKE_MATCH_1}, which it may not include")
            endif()
        else()
            list(APPEND allowed "`${word}/`")
        endif()
    endforeach()
    foreach(name IN LISTS allowed)
        if(NOT name IN_LIST documented)
            list(APPEND problems "${folder}/ may include ${name}, the table does not say so")
        endif()
    endforeach()
    foreach(name IN LISTS documented)
        if(NOT name IN_LIST allowed)
            list(APPEND problems "the table lets ${folder}/ include ${name}, the rules do not")
        endif()
    endforeach()
endforeach()

if(problems)
    list(JOIN problems "\n" text)
    message(FATAL_ERROR "docs/architecture.md and cmake/IncludeRules.cmake differ:\n${text}")
endif()
