# The float fixture: the m68k compiler's bytes of float, double and long double values, the data
# section copied out raw. Without the tools the test that needs it skips, unless the build
# requires the cross tools.
find_program(ZQ7_CORE_M68K_GCC m68k-linux-gnu-gcc)
find_program(ZQ7_CORE_M68K_OBJCOPY m68k-linux-gnu-objcopy)
if(NOT (ZQ7_CORE_M68K_GCC AND ZQ7_CORE_M68K_OBJCOPY))
  if(ZQ7_REQUIRE_CROSS_TOOLS)
    message(FATAL_ERROR "float fixture tools required (ZQ7_REQUIRE_CROSS_TOOLS) but not found: m68k-linux-gnu-gcc, m68k-linux-gnu-objcopy")
  endif()
  return()
endif()
set(_src ${CMAKE_CURRENT_LIST_DIR}/fixtures/floats)
set(_out ${PROJECT_BINARY_DIR}/corefix)
file(MAKE_DIRECTORY ${_out})
add_custom_command(OUTPUT ${_out}/floats.data
  COMMAND ${ZQ7_CORE_M68K_GCC} -c -o ${_out}/floats.o ${_src}/floats.c
  COMMAND ${ZQ7_CORE_M68K_OBJCOPY} -O binary -j .data ${_out}/floats.o ${_out}/floats.data
  DEPENDS ${_src}/floats.c ${_src}/float_values.h VERBATIM)
add_custom_target(corefix DEPENDS ${_out}/floats.data)
add_dependencies(test_core corefix)
target_compile_definitions(test_core PRIVATE ZQ7_COREFIX_DIR="${_out}")
