# Panel files: container, component stream, text form; panel model and element metadata.
station_add_test(NAME pnlx_test SOURCES test_pnlx.cpp LIBS pnlx)
station_add_test(NAME panelmodel_test SOURCES test_panelmodel.cpp LIBS codec TOOLS stationctl)

# Fuzzer of the panel reader (clang only): the pnlx sources are built into it with coverage.
if(STATION_FUZZ)
    get_target_property(pnlx_dir pnlx SOURCE_DIR)
    get_target_property(pnlx_fuzz_sources pnlx SOURCES)
    list(TRANSFORM pnlx_fuzz_sources PREPEND ${pnlx_dir}/)
    add_executable(pnlx_fuzz fuzz/pnlx_fuzz.cpp ${pnlx_fuzz_sources})
    target_compile_options(pnlx_fuzz PRIVATE -fsanitize=fuzzer,address,undefined -g)
    target_link_options(pnlx_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(pnlx_fuzz PRIVATE common)
endif()
