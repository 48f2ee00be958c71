# Modem link figures against the simulator: idle round length, message delivery time.
if(TARGET modem AND TARGET gsm-modem-sim AND EXISTS ${CMAKE_SOURCE_DIR}/src/modem/modemthread.cpp)
    station_add_bench(NAME modem_bench SOURCES modem_bench.cpp LIBS modem)
    target_compile_definitions(modem_bench PRIVATE BIN_DIR="${CMAKE_BINARY_DIR}/bin")
    add_dependencies(modem_bench gsm-modem-sim)
endif()
