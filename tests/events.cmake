# Incoming events: the receivers on a real DB.ABS, and the whole road from the simulated modem
# over a pseudo-terminal through the real modem thread to the store.
station_add_test(NAME incomingevents_test SOURCES test_incomingevents.cpp
                 LIBS events SQLite::SQLite3)
station_add_test(NAME events_e2e_test SOURCES test_events_e2e.cpp LIBS events SQLite::SQLite3
                 TOOLS gsm-modem-sim)
