# Panel files: container, component stream, text form; panel model and element metadata.
station_add_test(NAME pnlx_test SOURCES test_pnlx.cpp LIBS pnlx)
station_add_test(NAME panelmodel_test SOURCES test_panelmodel.cpp LIBS codec)
if(TARGET stationctl)
    add_dependencies(panelmodel_test stationctl)
endif()
