# Incoming events: the receivers on a real DB.ABS, and the whole road from the simulated modem
# over a pseudo-terminal through the real modem thread to the store; the demo runner.
if(TARGET events)
    station_add_test(NAME incomingevents_test SOURCES test_incomingevents.cpp
        LIBS events SQLite::SQLite3)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/test_events_e2e.cpp)
        station_add_test(NAME events_e2e_test SOURCES test_events_e2e.cpp
            LIBS events SQLite::SQLite3)
        if(TARGET gsm-modem-sim)
            add_dependencies(events_e2e_test gsm-modem-sim)
        endif()
    endif()
endif()
