# The driver libraries that the link option DLL loads in the tests: one with the entry, one without.
# Their sources are the libraries', not the test program's.
get_target_property(_link_tests test_link SOURCES)
list(FILTER _link_tests EXCLUDE REGEX "/tests/link/dll/")
set_property(TARGET test_link PROPERTY SOURCES ${_link_tests})
set(_linkdll ${PROJECT_BINARY_DIR}/linkdll)
foreach(_lib zq7link zq7link_noentry)
  add_library(${_lib} MODULE ${CMAKE_CURRENT_LIST_DIR}/dll/zq7link.cpp)
  target_include_directories(${_lib} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${_lib} PRIVATE ${ZQ7_WARNINGS} -fvisibility=hidden)
  set_target_properties(${_lib} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${_linkdll})
  add_dependencies(test_link ${_lib})
endforeach()
target_compile_definitions(zq7link_noentry PRIVATE ZQ7LINK_NO_ENTRY=1)
target_compile_definitions(test_link PRIVATE ZQ7_LINK_DLLS="${_linkdll}")
# One whose target is the H8 simulator: the layers below the debugger compiled once more as
# position-independent code into it, hidden but for the entry, so that the library has its own
# simulator and the program's copies are never interposed.
set(_iss_sources ${CMAKE_CURRENT_LIST_DIR}/dll/zq7link_iss.cpp)
foreach(_layer platform core expr script win cpu sim link)
  get_target_property(_s zq7_${_layer} SOURCES)
  list(APPEND _iss_sources ${_s})
endforeach()
add_library(zq7link_iss MODULE ${_iss_sources})
target_include_directories(zq7link_iss PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
# Without debug information: the copy is only ever run, never debugged, and is large enough.
target_compile_options(zq7link_iss PRIVATE ${ZQ7_WARNINGS} -fvisibility=hidden -g0)
get_target_property(_link_definitions zq7_link COMPILE_DEFINITIONS)
if(_link_definitions)
  target_compile_definitions(zq7link_iss PRIVATE ${_link_definitions})
endif()
target_link_libraries(zq7link_iss PRIVATE ZLIB::ZLIB ${CMAKE_DL_LIBS} $<TARGET_NAME_IF_EXISTS:PkgConfig::LIBUSB>)
set_target_properties(zq7link_iss PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${_linkdll} POSITION_INDEPENDENT_CODE ON)
add_dependencies(test_link zq7link_iss)
