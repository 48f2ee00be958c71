# Object management: the widget-free commands on a real DB.ABS, the two object dialogs with
# the main window's commands on real widgets, and "stationctl object".
station_add_test(NAME objectcommands_test SOURCES test_objectcommands.cpp
                 LIBS station SQLite::SQLite3)
station_add_test(NAME app_objectdialogs_test SOURCES test_objectdialogs.cpp
                 LIBS app SQLite::SQLite3 GUI)
station_add_test(NAME objects_cli_test SOURCES test_objects_cli.cpp LIBS store SQLite::SQLite3
                 TOOLS stationctl)
