# Panel view: building the widgets of a large panel.
station_add_bench(NAME panelview_bench SOURCES panelview_bench.cpp LIBS panelview codec pnlx)
