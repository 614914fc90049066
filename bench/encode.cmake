# Encode benchmarks: small programs that print their figures (see README.md). They use
# the stand-in tool and the helpers of the test support, so they need the tests built.
if(TARGET tarvo_test_support)
  foreach(name bench_stream_lines bench_two_pass_overhead bench_stop_latency bench_fit_fidelity
               bench_fit_model)
    add_executable(${name} ${CMAKE_CURRENT_LIST_DIR}/${name}.cpp
                           ${CMAKE_CURRENT_LIST_DIR}/stand_in_settings.cpp
                           ${CMAKE_CURRENT_LIST_DIR}/fit_clips.cpp)
    target_link_libraries(${name} PRIVATE tarvo_options tarvo_encode tarvo_test_support)
  endforeach()
endif()
