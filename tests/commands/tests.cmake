# The Jam fixtures of the LOADJAM and LOADJBC tests, written by a script of the repository.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(_jam ${PROJECT_BINARY_DIR}/jam)
set(_jam_script ${CMAKE_CURRENT_LIST_DIR}/diag/jam_fixtures.py)
add_custom_command(OUTPUT ${_jam}/chain.jam ${_jam}/chain.jbc ${_jam}/legacy.jam ${_jam}/bypass.jam ${_jam}/waits.jam ${_jam}/pauses.jam ${_jam}/pauses.jbc
  COMMAND ${Python3_EXECUTABLE} ${_jam_script} ${_jam}
  DEPENDS ${_jam_script}
  VERBATIM)
add_custom_target(jam_fixtures DEPENDS ${_jam}/chain.jam)
add_dependencies(test_commands jam_fixtures)
target_compile_definitions(test_commands PRIVATE ZQ7_JAM_DIR="${_jam}")
