# The end-to-end session runs the real program under a virtual X display.
add_dependencies(test_front_qt zq7)
target_compile_definitions(test_front_qt PRIVATE ZQ7_PROGRAM="$<TARGET_FILE:zq7>")
