# Panel files: container, component stream, text form; panel model and element metadata.
station_add_test(NAME pnlx_test SOURCES test_pnlx.cpp LIBS pnlx)
station_add_test(NAME panelmodel_test SOURCES test_panelmodel.cpp LIBS codec)
if(TARGET stationctl)
    add_dependencies(panelmodel_test stationctl)
endif()

# Fuzzer of the panel reader (clang only): the pnlx sources are built into it with coverage.
if(STATION_FUZZ)
    file(GLOB pnlx_fuzz_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/pnlx/*.cpp)
    add_executable(pnlx_fuzz fuzz/pnlx_fuzz.cpp ${pnlx_fuzz_sources})
    target_compile_options(pnlx_fuzz PRIVATE -fsanitize=fuzzer,address,undefined -g)
    target_link_options(pnlx_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(pnlx_fuzz PRIVATE common)
endif()
