nv7_add_test(app_component_tests component
    SOURCES component/app_maintenance_test.cpp component/app_update_test.cpp)
nv7_add_test(line_shape_component_tests component
    SOURCES component/line_shapes_test.cpp)
nv7_add_test(fault_matrix_tests component
    SOURCES component/fault_matrix_test.cpp)
nv7_add_test(secrets_component_tests component
    SOURCES component/secrets_test.cpp)
nv7_add_test(repeat_mode_tests component
    SOURCES component/repeat_mode_test.cpp)
# The power switch: its command, the runner of real programs, and the update
# with a switch in place of the prompt.
nv7_add_test(power_switch_unit_tests unit SOURCES unit/power_switch_test.cpp)
nv7_add_test(power_switch_component_tests component
    SOURCES component/process_runner_test.cpp component/power_switch_update_test.cpp)
# The record of every unit: its CSV and JSON, and what the update hands over.
nv7_add_test(unit_record_unit_tests unit SOURCES unit/unit_record_test.cpp)
nv7_add_test(unit_record_component_tests component SOURCES component/unit_record_update_test.cpp)
