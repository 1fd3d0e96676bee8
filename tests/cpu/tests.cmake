# The H8 cross tools make the reference data of the decoder sweep and the assembler corpus and the
# whole-program images. Without a tool the tests that need it skip, unless the build requires the
# tools (ZQ7_REQUIRE_CROSS_TOOLS): then a missing one is a configure error. The tools are the ones on
# PATH (as a shell would run them), or named by the cache variables ZQ7_H8_GCC ... ZQ7_H8_OBJCOPY.
set(_zq7_missing_tools "")
foreach(_tool GCC AS LD OBJDUMP OBJCOPY)
  string(TOLOWER ${_tool} _name)
  # A tool found by an earlier configure and removed since is looked for again.
  if(ZQ7_H8_${_tool} AND NOT EXISTS "${ZQ7_H8_${_tool}}")
    unset(ZQ7_H8_${_tool} CACHE)
  endif()
  find_program(ZQ7_H8_${_tool} h8300-hms-${_name} NO_CMAKE_SYSTEM_PATH)
  if(NOT ZQ7_H8_${_tool})
    list(APPEND _zq7_missing_tools h8300-hms-${_name})
  endif()
endforeach()
if(_zq7_missing_tools AND ZQ7_REQUIRE_CROSS_TOOLS)
  list(JOIN _zq7_missing_tools ", " _zq7_missing_list)
  message(FATAL_ERROR "H8 cross tools required (ZQ7_REQUIRE_CROSS_TOOLS) but not found: ${_zq7_missing_list}")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/dis.cmake OPTIONAL)
include(${CMAKE_CURRENT_LIST_DIR}/iss.cmake OPTIONAL)
include(${CMAKE_CURRENT_LIST_DIR}/asm_random.cmake OPTIONAL)
