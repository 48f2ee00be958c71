# Panel view: widgets of the panel control classes on the offscreen platform.
find_package(Qt6 REQUIRED COMPONENTS Test)
station_add_test(NAME panelview_parts_test SOURCES test_panelview_parts.cpp LIBS panelview GUI)
station_add_test(NAME panelview_test SOURCES test_panelview.cpp
                 LIBS panelview codec pnlx Qt6::Test TOOLS stationctl GUI)
