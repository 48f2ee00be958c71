# Demo controllers: their reports decoded into the panels built from the demo templates.
if(TARGET events AND TARGET codec)
    station_add_test(NAME demorunner_test SOURCES test_demorunner.cpp LIBS events codec)
endif()
