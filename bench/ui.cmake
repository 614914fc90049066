find_package(Qt6 REQUIRED COMPONENTS Widgets)

# The log view under a flood of entries from another thread: every entry must arrive, in
# order, while a 10 ms timer on the window's thread keeps firing.
add_executable(bench_ui_log_flood ${CMAKE_CURRENT_LIST_DIR}/ui_log_flood.cpp)
target_link_libraries(bench_ui_log_flood PRIVATE tarvo_options tarvo_ui)

# Start-up against a one-label Tk window: bench_startup runs bench_startup_window (the window,
# closing itself once painted) and startup_label.tcl in turns.
add_executable(bench_startup_window ${CMAKE_CURRENT_LIST_DIR}/startup_window.cpp
                                    ${CMAKE_CURRENT_LIST_DIR}/close_when_painted.cpp)
target_link_libraries(bench_startup_window PRIVATE tarvo_options tarvo_ui)
# The toolkit's floor: a one-label Qt window, timed the same way.
add_executable(bench_startup_qt_label ${CMAKE_CURRENT_LIST_DIR}/startup_qt_label.cpp
                                      ${CMAKE_CURRENT_LIST_DIR}/close_when_painted.cpp)
target_link_libraries(bench_startup_qt_label PRIVATE tarvo_options Qt6::Widgets)
add_executable(bench_startup ${CMAKE_CURRENT_LIST_DIR}/bench_startup.cpp)
target_link_libraries(bench_startup PRIVATE tarvo_options tarvo_core)
target_compile_definitions(bench_startup PRIVATE
                           TARVO_BENCH_SOURCE_DIR="${CMAKE_CURRENT_LIST_DIR}")
add_dependencies(bench_startup bench_startup_window bench_startup_qt_label)
