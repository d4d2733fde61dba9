# The check of the layers' include rules (cmake/CheckIncludes.cmake), on a
# small tree that breaks them; the build runs it on the sources themselves.
add_test(NAME include_rules_check
    COMMAND ${CMAKE_COMMAND} -DCHECK=${CMAKE_SOURCE_DIR}/cmake/CheckIncludes.cmake
                             -DTREE=${CMAKE_CURRENT_SOURCE_DIR}/fixtures/includes
                             -P ${CMAKE_CURRENT_SOURCE_DIR}/unit/include_rules_test.cmake)
set_tests_properties(include_rules_check PROPERTIES LABELS unit)

# The architecture's layer table against the rules the build enforces.
add_test(NAME include_rules_documented
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
                             -P ${CMAKE_CURRENT_SOURCE_DIR}/unit/include_rules_documented_test.cmake)
set_tests_properties(include_rules_documented PROPERTIES LABELS unit)

# The manuals' links between each other, after sections move between them.
add_test(NAME doc_links
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
                             -P ${CMAKE_CURRENT_SOURCE_DIR}/unit/doc_links_test.cmake)
set_tests_properties(doc_links PROPERTIES LABELS unit)
