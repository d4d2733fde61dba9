nv7_add_test(image_unit_tests unit
    SOURCES unit/image_records_test.cpp unit/image_crc_test.cpp unit/image_loader_test.cpp
    LIBS nv7resources)
# The file the build embedded, to compare the resource with.
target_compile_definitions(image_unit_tests PRIVATE NV7_EMBEDDED_IMAGE="${NV7_EMBEDDED_IMAGE}")
