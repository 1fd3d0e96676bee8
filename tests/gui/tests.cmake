# The sessions start the built program with the demo, which the build puts beside it.
add_dependencies(test_gui zq7)
target_compile_definitions(test_gui PRIVATE ZQ7_PROGRAM="$<TARGET_FILE:zq7>")
if(TARGET demo)
  add_dependencies(test_gui demo)
  target_compile_definitions(test_gui PRIVATE ZQ7_DEMO_PROGRAM="${PROJECT_BINARY_DIR}/demo.coff")
endif()
