# The wire capture and its replay by nv7sim.
nv7_add_test(capture_unit_tests unit
    SOURCES unit/wire_capture_test.cpp unit/sim_replay_test.cpp
    LIBS nv7replay)
# Captures of real runs over a pseudo-terminal, replayed against the tool.
nv7_add_test(capture_e2e_tests e2e SOURCES e2e/capture_replay_test.cpp)
add_dependencies(capture_e2e_tests nv7update-cli nv7update nv7sim)
