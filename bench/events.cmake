# Incoming events: the receiver on a real DB.ABS, and the road from the simulated modem's
# memory to the stored state.
station_add_bench(NAME events_bench SOURCES events_bench.cpp LIBS events test_support
                  TOOLS gsm-modem-sim)
