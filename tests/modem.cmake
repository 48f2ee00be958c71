# Modem engine: PDU codec and the worker against a scripted port and a fake clock.
if(TARGET modem)
    station_add_test(NAME pdu_test SOURCES test_pdu.cpp LIBS modem)
    station_add_test(NAME modemthread_test SOURCES test_modemthread.cpp fakeport.h LIBS modem)
endif()
