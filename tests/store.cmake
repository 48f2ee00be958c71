# Store: DB.ABS and its in-memory mirror, registry, history and journal on a real SQLite file.
station_add_test(NAME store_test SOURCES test_store.cpp LIBS store SQLite::SQLite3)
