# Windows, menus, short-cuts, dialogs and their mappings, on the offscreen platform.
find_package(Qt6 REQUIRED COMPONENTS Test)
set(gui_test_libs nv7app Qt6::Test)
if(TARGET nv7resources)
    list(APPEND gui_test_libs nv7resources)
endif()
nv7_add_test(gui_tests gui
    SOURCES gui/GuiTestMain.cpp gui/GuiTestSupport.cpp
            gui/open_dialog_test.cpp gui/config_dialog_test.cpp gui/small_windows_test.cpp
            gui/main_window_test.cpp gui/hidden_menus_test.cpp gui/window_update_test.cpp
            gui/window_progress_test.cpp gui/log_menu_test.cpp gui/hidden_menu_table_test.cpp
            gui/window_repeat_test.cpp
            gui/station_dialog_test.cpp
    LIBS ${gui_test_libs} nv7cli)

# Grabs every window into PNG files for looking at them: nv7-gui-shots <folder>.
add_executable(nv7-gui-shots gui/gui_shots.cpp gui/GuiTestSupport.cpp)
target_link_libraries(nv7-gui-shots PRIVATE nv7testsupport ${gui_test_libs} GTest::gtest)
set_target_properties(nv7-gui-shots PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
