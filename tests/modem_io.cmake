# Modem outside world: the POSIX serial port, the link and its settings window, runs against
# the simulator.
station_add_test(NAME serialport_test SOURCES test_serialport.cpp LIBS modem)
station_add_test(NAME modemlink_test SOURCES test_modemlink.cpp LIBS modem Qt6::Test)
station_add_test(NAME fmodem_test SOURCES test_fmodem.cpp LIBS modemwin GUI)
station_add_test(NAME modem_integration_test SOURCES test_modem_integration.cpp LIBS modem
                 TOOLS gsm-modem-sim)
station_add_test(NAME modem_sim_test SOURCES test_modem_integration_sim.cpp LIBS modem gsmsim
                 TOOLS gsm-modem-sim)
station_add_test(NAME modem_modules_test SOURCES test_modem_integration_modules.cpp LIBS modem
                 TOOLS gsm-modem-sim)
