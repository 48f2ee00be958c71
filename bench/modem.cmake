# Modem link figures against the simulator: idle round length, message delivery time.
station_add_bench(NAME modem_bench SOURCES modem_bench.cpp LIBS modem test_support
                  TOOLS gsm-modem-sim)
