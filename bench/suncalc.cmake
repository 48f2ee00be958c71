# Sun calculation: one day, a month table and a year table as the calendar fills them.
station_add_bench(NAME suncalc_bench SOURCES suncalc_bench.cpp LIBS suncalc)
