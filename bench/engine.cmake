# Modem worker in real time against the scripted port: idle round, SMS delivery, PDU codec.
station_add_bench(NAME engine_bench SOURCES engine_bench.cpp LIBS modem test_support)
