# Panel files: container, component stream, text form; panel model and element metadata.
station_add_test(NAME pnlx_test SOURCES test_pnlx.cpp LIBS pnlx)
