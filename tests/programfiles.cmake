station_add_test(NAME programfiles_test SOURCES test_programfiles.cpp LIBS store codec SQLite::SQLite3)
