# The benchmark's arithmetic and what it reads of /proc and of a record file;
# the benchmark itself runs by hand (docs/benchmarks.md).
nv7_add_test(bench_unit_tests unit
    SOURCES unit/bench_limit_test.cpp unit/bench_process_test.cpp
        ${CMAKE_SOURCE_DIR}/bench/UpdateLimit.cpp ${CMAKE_SOURCE_DIR}/bench/ProcessFigures.cpp)
