# Modem engine: PDU codec with "stationctl pdu", and the worker against a scripted port and a fake clock.
station_add_test(NAME pdu_test SOURCES test_pdu.cpp LIBS modem TOOLS stationctl)
station_add_test(NAME modemthread_test SOURCES test_modemthread.cpp LIBS modem)
