# Packet codec: value conversions, packet decoding into panels, command encoding.
station_add_test(NAME codec_conversions_test SOURCES test_conversions.cpp LIBS codec)
station_add_test(NAME codec_decoder_test SOURCES test_decoder.cpp LIBS codec)
station_add_test(NAME codec_encoder_test SOURCES test_encoder.cpp LIBS codec)
station_add_test(NAME codec_cli_test SOURCES test_decoder_cli.cpp TOOLS stationctl)
