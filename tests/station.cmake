# The station window's tiles and dialogs, on the offscreen platform.
find_package(Qt6 REQUIRED COMPONENTS Test)
set(station_test_libs nv7station Qt6::Test)
# The English translation the programs carry.
if(TARGET nv7resources)
    list(APPEND station_test_libs nv7resources)
endif()
nv7_add_test(station_gui_tests gui
    SOURCES gui/GuiTestMain.cpp gui/station_tile_test.cpp gui/station_ports_test.cpp
            gui/tile_log_test.cpp gui/station_window_test.cpp
    LIBS ${station_test_libs})
target_compile_definitions(station_gui_tests PRIVATE NV7_EMBEDDED_IMAGE="${NV7_EMBEDDED_IMAGE}")

# The station's supervisor against scripted workers: real processes, short
# waits (a hang is 0.6 s here).
nv7_add_test(station_worker_tests component SOURCES component/station_worker_test.cpp
             LIBS nv7station Qt6::Test)
# The station window and its real workers against four paced simulators.
nv7_add_test(station_e2e_tests e2e SOURCES e2e/station_window_test.cpp
             LIBS nv7station nv7resources Qt6::Test)
add_dependencies(station_e2e_tests nv7update-cli nv7sim)
target_compile_definitions(station_e2e_tests PRIVATE NV7_EMBEDDED_IMAGE="${NV7_EMBEDDED_IMAGE}")
