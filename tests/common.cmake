station_add_test(NAME common_test SOURCES test_common.cpp LIBS common)
