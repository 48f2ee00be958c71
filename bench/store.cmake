# Store: DB.ABS writes and reads on a real SQLite file.
station_add_bench(NAME store_bench SOURCES store_bench.cpp LIBS store SQLite::SQLite3 test_support)
