# Reports: the HTML page frame, the system log's rows and page, its window and its command.
station_add_test(NAME reports_test SOURCES test_reports.cpp LIBS reports)
station_add_test(NAME reports_cli_test SOURCES test_journal_cli.cpp LIBS reports TOOLS stationctl)
station_add_test(NAME reports_window_test SOURCES test_systemlog_window.cpp LIBS app GUI)
