include(${CMAKE_CURRENT_LIST_DIR}/dis.cmake OPTIONAL)
include(${CMAKE_CURRENT_LIST_DIR}/iss.cmake OPTIONAL)
include(${CMAKE_CURRENT_LIST_DIR}/asm_random.cmake OPTIONAL)
