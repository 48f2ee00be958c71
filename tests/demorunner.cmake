# Demo controllers: their reports decoded into the panels built from the demo templates.
# The demo folder: what --demo writes into a folder that lacks the demo, run as the station.
station_add_test(NAME demorunner_test SOURCES test_demorunner.cpp LIBS events codec
                 TOOLS station_exe)
