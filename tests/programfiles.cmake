# Program files: templates turned into object panels, missing panel files checked at start-up.
station_add_test(NAME programfiles_test SOURCES test_programfiles.cpp LIBS store codec SQLite::SQLite3)
