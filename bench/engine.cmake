# Modem worker in real time against the scripted port: idle round, SMS delivery, PDU codec.
if(TARGET modem)
    station_add_bench(NAME engine_bench SOURCES engine_bench.cpp LIBS modem)
    target_include_directories(engine_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests)
endif()
