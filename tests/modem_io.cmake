# Modem outside world: the POSIX serial port, the settings window, the simulator runs.
if(TARGET modem)
    station_add_test(NAME serialport_test SOURCES test_serialport.cpp LIBS modem)
endif()
