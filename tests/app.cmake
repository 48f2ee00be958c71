# Main window, its dialogs and the service windows: real widgets on the offscreen platform.
station_add_test(NAME app_dialogs_test SOURCES test_dialogs.cpp LIBS dialogs service GUI)
station_add_test(NAME app_icons_test SOURCES test_icons.cpp LIBS app GUI)
station_add_test(NAME app_mainwindow_test SOURCES test_mainwindow.cpp LIBS app GUI)
find_package(Qt6 REQUIRED COMPONENTS Test)
station_add_test(NAME app_mainwindow_actions_test SOURCES test_mainwindow_actions.cpp
                 LIBS app Qt6::Test GUI)
# The shell under failure: errors in entry points, one error box, a bad DB.ABS, the close.
station_add_test(NAME app_shell_test SOURCES test_shell.cpp LIBS app SQLite::SQLite3 GUI)
