nv7_add_test(boot_unit_tests unit
    SOURCES unit/boot_protocol_test.cpp)
nv7_add_test(boot_component_tests component
    SOURCES component/boot_commands_test.cpp component/boot_connect_test.cpp
            component/boot_flash_test.cpp component/boot_sim_test.cpp
            component/boot_model_failures_test.cpp
            component/boot_speed_test.cpp
    LIBS nv7simmodel)
