# Incoming events in the main window: banner, sounds, recent events, shown panel, markers;
# real widgets on the offscreen platform over a real DB.ABS.
station_add_test(NAME app_mainwindow_events_test SOURCES test_mainwindow_events.cpp LIBS app GUI)
# The station over gsm-modem-sim on a pseudo-terminal, and demo mode's settings handling.
station_add_test(NAME app_station_sim_test SOURCES test_mainwindow_events_demo.cpp
                 LIBS app SQLite::SQLite3 TOOLS gsm-modem-sim GUI)
