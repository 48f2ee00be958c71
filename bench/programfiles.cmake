# Program files: objects created from templates over a real DB.ABS.
station_add_bench(NAME programfiles_bench SOURCES programfiles_bench.cpp LIBS store codec)
