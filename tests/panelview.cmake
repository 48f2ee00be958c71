# Panel view: widgets of the panel control classes on the offscreen platform.
if(TARGET panelview)
    station_add_test(NAME panelview_parts_test SOURCES test_panelview_parts.cpp LIBS panelview GUI)
endif()
