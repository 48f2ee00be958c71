# Modem outside world: the POSIX serial port, the settings window, runs against the simulator.
if(TARGET modem)
    station_add_test(NAME serialport_test SOURCES test_serialport.cpp LIBS modem)
endif()
# The window and the simulator runs need the modem thread.
if(TARGET modemwin AND EXISTS ${CMAKE_SOURCE_DIR}/src/modem/modemthread.cpp)
    station_add_test(NAME fmodem_test SOURCES test_fmodem.cpp LIBS modemwin GUI)
endif()
if(TARGET modem AND TARGET gsm-modem-sim AND EXISTS ${CMAKE_SOURCE_DIR}/src/modem/modemthread.cpp)
    station_add_test(NAME modem_integration_test SOURCES test_modem_integration.cpp LIBS modem)
    add_dependencies(modem_integration_test gsm-modem-sim)
endif()
