# The sessions start the built program with the demo, which the build puts beside it.
add_dependencies(test_gui zq7 zq7qt)
# The harness paints with the Qt front end's painter itself.
target_link_libraries(test_gui PRIVATE zq7_front_qt)
target_compile_definitions(test_gui PRIVATE ZQ7_PROGRAM="$<TARGET_FILE:zq7>")
if(TARGET demo)
  add_dependencies(test_gui demo)
  target_compile_definitions(test_gui PRIVATE ZQ7_DEMO_PROGRAM="${PROJECT_BINARY_DIR}/demo.coff")
endif()
