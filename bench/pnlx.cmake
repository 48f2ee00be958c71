# Panel files: reading and modelling real and generated panels.
station_add_bench(NAME pnlx_bench SOURCES pnlx_bench.cpp LIBS codec pnlx)
