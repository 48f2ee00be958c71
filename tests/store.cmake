station_add_test(NAME store_test SOURCES test_store.cpp LIBS store SQLite::SQLite3)
