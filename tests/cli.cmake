nv7_add_test(cli_e2e_tests e2e SOURCES e2e/cli_image_test.cpp)
add_dependencies(cli_e2e_tests nv7update-cli)
target_compile_definitions(cli_e2e_tests PRIVATE NV7_EMBEDDED_IMAGE="${NV7_EMBEDDED_IMAGE}")
# find and update against nv7sim: real time, a few runs of seconds each.
nv7_add_test(cli_update_e2e_tests e2e SOURCES e2e/cli_update_test.cpp)
add_dependencies(cli_update_e2e_tests nv7update-cli nv7sim)
target_compile_definitions(cli_update_e2e_tests PRIVATE NV7_EMBEDDED_IMAGE="${NV7_EMBEDDED_IMAGE}")
# The console pieces, alone and in the update against the device model.
nv7_add_test(cli_console_tests component SOURCES component/cli_console_test.cpp LIBS nv7cli)
# Port naming mistakes stop find and update before any port is opened.
nv7_add_test(cli_ports_e2e_tests e2e SOURCES e2e/cli_ports_test.cpp)
add_dependencies(cli_ports_e2e_tests nv7update-cli)
# Saving the log and relaying the runs of several ports, without a port.
nv7_add_test(cli_run_log_tests unit SOURCES unit/cli_run_log_test.cpp LIBS nv7cli)
# The CPU and speed options and the usage texts made from the tables.
nv7_add_test(cli_options_tests unit SOURCES unit/cli_options_test.cpp LIBS nv7cli)
# maint and boot runs against the device model on the simulated clock.
nv7_add_test(cli_menu_tests component SOURCES component/cli_menu_test.cpp LIBS nv7cli)
nv7_add_test(cli_repeat_e2e_tests e2e SOURCES e2e/cli_repeat_test.cpp)
add_dependencies(cli_repeat_e2e_tests nv7update-cli nv7sim)
target_compile_definitions(cli_repeat_e2e_tests PRIVATE NV7_EMBEDDED_IMAGE="${NV7_EMBEDDED_IMAGE}")
# scripts/run without a display: the command line's update on the paced simulator.
nv7_add_test(run_script_e2e_tests e2e SOURCES e2e/run_script_test.cpp)
add_dependencies(run_script_e2e_tests nv7update-cli nv7sim)
# Outputs that fail in the middle of an update: the update still finishes.
nv7_add_test(cli_output_e2e_tests e2e SOURCES e2e/cli_output_test.cpp)
add_dependencies(cli_output_e2e_tests nv7update-cli nv7sim)
target_compile_definitions(cli_output_e2e_tests PRIVATE NV7_EMBEDDED_IMAGE="${NV7_EMBEDDED_IMAGE}")
# The options find, update, maint and boot share, checked alike by each.
nv7_add_test(cli_common_options_tests component SOURCES component/cli_common_options_test.cpp LIBS nv7cli)
