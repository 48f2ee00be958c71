# Reports: the HTML page frame, the system log's rows and page, its window and its command.
if(TARGET reports)
    station_add_test(NAME reports_test SOURCES test_reports.cpp LIBS reports)
    station_add_test(NAME reports_cli_test SOURCES test_journal_cli.cpp LIBS reports)
    add_dependencies(reports_cli_test stationctl)
endif()
if(TARGET app)
    station_add_test(NAME reports_window_test
                     SOURCES test_systemlog_window.cpp support/openedurls.h LIBS app GUI)
endif()
