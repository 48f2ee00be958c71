# The icon pass of the main window over a large tree.
station_add_bench(NAME app_bench SOURCES app_bench.cpp LIBS app)
