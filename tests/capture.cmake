# The wire capture: its lines, its masking, its file and its reader.
nv7_add_test(capture_unit_tests unit SOURCES unit/wire_capture_test.cpp)
