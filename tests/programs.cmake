# --version and --help of the three programs, run as a user runs them.
nv7_add_test(program_options_e2e_tests e2e SOURCES e2e/program_options_test.cpp)
add_dependencies(program_options_e2e_tests nv7update nv7update-cli nv7sim)
