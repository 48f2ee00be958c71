# Demo controllers: their reports decoded into the panels built from the demo templates.
station_add_test(NAME demorunner_test SOURCES test_demorunner.cpp LIBS events codec)
