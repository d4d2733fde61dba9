# The main window against nv7sim over a pseudo-terminal, in real time.
nv7_add_test(window_e2e_tests e2e
    SOURCES e2e/gui_nv7sim_test.cpp
    LIBS nv7app nv7resources)
add_dependencies(window_e2e_tests nv7sim)
