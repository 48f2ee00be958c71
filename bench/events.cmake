# Incoming events: the receiver on a real DB.ABS, and the road from the simulated modem's
# memory to the stored state.
if(TARGET events)
    station_add_bench(NAME events_bench SOURCES events_bench.cpp LIBS events)
    target_compile_definitions(events_bench PRIVATE BIN_DIR="${CMAKE_BINARY_DIR}/bin")
    if(TARGET gsm-modem-sim)
        add_dependencies(events_bench gsm-modem-sim)
    endif()
endif()
