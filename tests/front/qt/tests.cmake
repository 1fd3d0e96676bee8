# The end-to-end session runs the real program under a virtual X display.
add_dependencies(test_front_qt zq7)
target_compile_definitions(test_front_qt PRIVATE ZQ7_PROGRAM="$<TARGET_FILE:zq7>")
target_compile_definitions(test_front_qt PRIVATE ZQ7_MENU_FILE="${PROJECT_BINARY_DIR}/zq7.men")
# Key clicks that go through the shortcut map, as a user's keys do.
find_package(Qt6 QUIET COMPONENTS Test)
if(Qt6Test_FOUND)
  target_link_libraries(test_front_qt PRIVATE Qt6::Test)
endif()
# The debugging session under the virtual display runs on the demo program.
if(TARGET demo)
  add_dependencies(test_front_qt demo)
  target_compile_definitions(test_front_qt PRIVATE ZQ7_DEMO_PROGRAM="${PROJECT_BINARY_DIR}/demo.coff")
endif()
