nv7_add_test(link_unit_tests unit
    SOURCES unit/link_config_test.cpp unit/link_frame_test.cpp unit/link_transport_test.cpp
            unit/link_tables_test.cpp)
nv7_add_test(link_component_tests component
    SOURCES component/link_commands_test.cpp component/link_discovery_test.cpp
            component/link_discovery_model_test.cpp)
nv7_add_test(link_e2e_tests e2e
    SOURCES e2e/link_pty_test.cpp)
nv7_add_test(link_nv7sim_tests e2e
    SOURCES e2e/link_nv7sim_test.cpp)
add_dependencies(link_nv7sim_tests nv7sim)
# "ポートの確認..." and the open failure on pseudo-terminals another process holds.
nv7_add_test(port_check_e2e_tests e2e
    SOURCES e2e/port_check_pty_test.cpp
    LIBS nv7dialogs)
