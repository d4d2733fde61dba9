# The benchmark's arithmetic; the benchmark itself runs by hand (README).
nv7_add_test(bench_unit_tests unit
    SOURCES unit/bench_limit_test.cpp ${CMAKE_SOURCE_DIR}/bench/UpdateLimit.cpp)
