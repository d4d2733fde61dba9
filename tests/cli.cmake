nv7_add_test(cli_e2e_tests e2e SOURCES e2e/cli_image_test.cpp)
add_dependencies(cli_e2e_tests nv7update-cli)
target_compile_definitions(cli_e2e_tests PRIVATE NV7_EMBEDDED_IMAGE="${NV7_EMBEDDED_IMAGE}")
