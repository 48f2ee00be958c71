# Common helpers: hex text, code page, regional formats, INI files, program folder.
station_add_test(NAME common_test SOURCES test_common.cpp LIBS common)
