station_add_bench(NAME store_bench SOURCES store_bench.cpp LIBS store SQLite::SQLite3)
