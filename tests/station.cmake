# The station's supervisor against scripted workers: real processes, short
# waits (a hang is 0.6 s here).
nv7_add_test(station_worker_tests component SOURCES component/station_worker_test.cpp
             LIBS nv7station Qt6::Test)
