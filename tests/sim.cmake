# The device model and the nv7sim simulator.
nv7_add_test(sim_model_tests unit
    SOURCES unit/sim_boot_program_test.cpp
            unit/sim_boot_documented_test.cpp
            unit/sim_firmware_test.cpp
            unit/sim_faults_test.cpp
            unit/sim_host_line_test.cpp
            unit/sim_device_test.cpp
    LIBS nv7simmodel)
nv7_add_test(sim_link_port_tests component
    SOURCES component/sim_link_port_test.cpp
    LIBS nv7simmodel)
nv7_add_test(sim_e2e_tests e2e
    SOURCES e2e/sim_nv7sim_test.cpp)
add_dependencies(sim_e2e_tests nv7sim)
# Where the program is, for runs that do not pass NV7_BIN_DIR.
target_compile_definitions(sim_e2e_tests PRIVATE NV7SIM_PROGRAM="$<TARGET_FILE:nv7sim>")
