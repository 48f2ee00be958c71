# Sun calculation and the "stationctl sun" command.
station_add_test(NAME suncalc_test SOURCES test_suncalc.cpp LIBS suncalc common TOOLS stationctl)
