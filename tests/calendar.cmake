# Astronomical calendar: its views, their HTML page and "stationctl calendar".
station_add_test(NAME calendar_test SOURCES test_calendar.cpp LIBS suncalc common TOOLS stationctl)
station_add_test(NAME calendar_window_test SOURCES test_sunwindow.cpp LIBS suncalcwin GUI)
