# Packet codec: decoding packets into a large panel, encoding a command of many editors.
station_add_bench(NAME codec_bench SOURCES codec_bench.cpp LIBS codec)
