# The platform alone: this binary links nv7platform and nothing of the tool,
# so it builds only while the platform needs no protocol code.
nv7_add_test(platform_unit_tests unit PLATFORM_ONLY
    SOURCES unit/platform_test.cpp unit/enum_com_test.cpp unit/log_file_test.cpp
            unit/port_access_test.cpp unit/secret_echoes_test.cpp unit/serial_devices_test.cpp
            unit/signals_test.cpp
            unit/terminal_test.cpp unit/written_file_test.cpp)
