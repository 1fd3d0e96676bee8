# Build steps of the end-to-end tests.
include(${CMAKE_CURRENT_LIST_DIR}/sim_programs.cmake)
