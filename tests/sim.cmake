# The device model and the nv7sim simulator.
nv7_add_test(sim_model_tests unit
    SOURCES unit/sim_boot_program_test.cpp
            unit/sim_firmware_test.cpp
            unit/sim_faults_test.cpp
            unit/sim_device_test.cpp
    LIBS nv7simmodel)
