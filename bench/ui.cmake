find_package(Qt6 REQUIRED COMPONENTS Widgets)

# The log view under a flood of entries from another thread: every entry must arrive, in
# order, while a 10 ms timer on the window's thread keeps firing.
add_executable(bench_ui_log_flood ${CMAKE_CURRENT_LIST_DIR}/ui_log_flood.cpp)
target_link_libraries(bench_ui_log_flood PRIVATE tarvo_options tarvo_ui)
