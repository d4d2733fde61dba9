# The language of the texts: the locale's choice and the English translation,
# in the sources and as the programs carry it.
set(language_test_libs)
if(TARGET nv7resources)
    list(APPEND language_test_libs nv7resources)
endif()
nv7_add_test(language_tests unit SOURCES unit/language_test.cpp
    LIBS nv7app nv7cli ${language_test_libs})
