# Astronomical calendar: its views, their HTML page and "stationctl calendar".
station_add_test(NAME calendar_test SOURCES test_calendar.cpp LIBS suncalc common TOOLS stationctl)
