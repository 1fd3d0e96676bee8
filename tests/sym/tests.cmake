# Entry code of H8 functions for the frame tests: a C function compiled for each CPU class and the
# stack-adjusting instructions assembled, each turned into the raw bytes of its .text section.
find_program(ZQ7_H8_GCC h8300-hms-gcc REQUIRED)
find_program(ZQ7_H8_AS h8300-hms-as REQUIRED)
find_program(ZQ7_H8_OBJCOPY h8300-hms-objcopy REQUIRED)
set(_symfix ${PROJECT_BINARY_DIR}/symfix)
set(_symsrc ${CMAKE_CURRENT_LIST_DIR}/fixtures)
file(MAKE_DIRECTORY ${_symfix})
set(_symbins "")
foreach(_cls h8300 h8300h h8300s)
  if(_cls STREQUAL "h8300h")
    set(_flags -mh)
  elseif(_cls STREQUAL "h8300s")
    set(_flags -ms)
  else()
    set(_flags "")
  endif()
  add_custom_command(OUTPUT ${_symfix}/prologue-${_cls}.bin
    COMMAND ${ZQ7_H8_GCC} ${_flags} -O0 -c ${_symsrc}/prologue.c -o ${_symfix}/prologue-${_cls}.o
    COMMAND ${ZQ7_H8_OBJCOPY} -O binary -j .text ${_symfix}/prologue-${_cls}.o ${_symfix}/prologue-${_cls}.bin
    DEPENDS ${_symsrc}/prologue.c VERBATIM)
  list(APPEND _symbins ${_symfix}/prologue-${_cls}.bin)
endforeach()
add_custom_command(OUTPUT ${_symfix}/frame_rows.bin
  COMMAND ${ZQ7_H8_AS} ${_symsrc}/frame_rows.s -o ${_symfix}/frame_rows.o
  COMMAND ${ZQ7_H8_OBJCOPY} -O binary -j .text ${_symfix}/frame_rows.o ${_symfix}/frame_rows.bin
  DEPENDS ${_symsrc}/frame_rows.s VERBATIM)
list(APPEND _symbins ${_symfix}/frame_rows.bin)
add_custom_target(symfix DEPENDS ${_symbins})
add_dependencies(test_sym symfix)
target_compile_definitions(test_sym PRIVATE ZQ7_SYMFIX_DIR="${_symfix}")
