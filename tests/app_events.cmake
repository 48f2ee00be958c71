# Incoming events in the main window: banner, sounds, recent events, shown panel, markers;
# real widgets on the offscreen platform over a real DB.ABS.
if(TARGET app AND TARGET events)
    station_add_test(NAME app_mainwindow_events_test SOURCES test_mainwindow_events.cpp
                     LIBS app GUI)
endif()
