# The station window's tiles and dialogs, on the offscreen platform.
find_package(Qt6 REQUIRED COMPONENTS Test)
set(station_test_libs nv7station Qt6::Test)
# The English translation the programs carry.
if(TARGET nv7resources)
    list(APPEND station_test_libs nv7resources)
endif()
nv7_add_test(station_gui_tests gui
    SOURCES gui/GuiTestMain.cpp gui/station_tile_test.cpp gui/station_ports_test.cpp
            gui/tile_log_test.cpp
    LIBS ${station_test_libs})

# The station's supervisor against scripted workers: real processes, short
# waits (a hang is 0.6 s here).
nv7_add_test(station_worker_tests component SOURCES component/station_worker_test.cpp
             LIBS nv7station Qt6::Test)
