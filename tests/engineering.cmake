nv7_add_test(engineering_component_tests component
    SOURCES component/engineering_menu_test.cpp component/engineering_walk_test.cpp)
