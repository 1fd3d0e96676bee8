# Entry code of H8 functions for the frame tests: a C function compiled for each CPU class and the
# stack-adjusting instructions assembled, each turned into the raw bytes of its .text section; and a
# whole program with a chain of calls for each class, as a flat image with its symbol list (nm -n),
# which the target-frame test runs on the built-in simulator.
find_program(ZQ7_H8_GCC h8300-hms-gcc REQUIRED)
find_program(ZQ7_H8_AS h8300-hms-as REQUIRED)
find_program(ZQ7_H8_OBJCOPY h8300-hms-objcopy REQUIRED)
find_program(ZQ7_H8_NM h8300-hms-nm REQUIRED)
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
  # The linker script names the class's output architecture, then takes the common layout.
  file(WRITE ${_symfix}/calls-${_cls}.ld.new "OUTPUT_ARCH(${_cls})\nINCLUDE ${PROJECT_SOURCE_DIR}/examples/demo/demo.ld\n")
  file(COPY_FILE ${_symfix}/calls-${_cls}.ld.new ${_symfix}/calls-${_cls}.ld ONLY_IF_DIFFERENT)
  set(_calls ${_symfix}/calls-${_cls})
  add_custom_command(OUTPUT ${_calls}.bin ${_calls}.syms
    COMMAND ${ZQ7_H8_GCC} ${_flags} -DENTRY=_run -c ${PROJECT_SOURCE_DIR}/examples/demo/start.S -o ${_calls}-start.o
    COMMAND ${ZQ7_H8_GCC} ${_flags} -O0 -c ${_symsrc}/calls.c -o ${_calls}.o
    COMMAND ${ZQ7_H8_GCC} ${_flags} -nostdlib -nostartfiles -T ${_calls}.ld ${_calls}-start.o ${_calls}.o -o ${_calls}.coff
    COMMAND ${ZQ7_H8_OBJCOPY} -O binary ${_calls}.coff ${_calls}.bin
    COMMAND sh -c "'${ZQ7_H8_NM}' -n '${_calls}.coff' > '${_calls}.syms'"
    DEPENDS ${_symsrc}/calls.c ${PROJECT_SOURCE_DIR}/examples/demo/start.S ${PROJECT_SOURCE_DIR}/examples/demo/demo.ld ${_calls}.ld VERBATIM)
  list(APPEND _symbins ${_calls}.bin)
  # The same chain with debug information, for the list windows against the cross tools' listings.
  add_custom_command(OUTPUT ${_calls}-g.coff
    COMMAND ${ZQ7_H8_GCC} ${_flags} -g -O0 -c ${_symsrc}/calls.c -o ${_calls}-g.o
    COMMAND ${ZQ7_H8_GCC} ${_flags} -nostdlib -nostartfiles -T ${_calls}.ld ${_calls}-start.o ${_calls}-g.o -o ${_calls}-g.coff
    DEPENDS ${_calls}.bin ${_symsrc}/calls.c VERBATIM)
  list(APPEND _symbins ${_calls}-g.coff)
endforeach()
find_program(ZQ7_H8_OBJDUMP h8300-hms-objdump REQUIRED)
add_custom_command(OUTPUT ${_symfix}/frame_rows.bin
  COMMAND ${ZQ7_H8_AS} ${_symsrc}/frame_rows.s -o ${_symfix}/frame_rows.o
  COMMAND ${ZQ7_H8_OBJCOPY} -O binary -j .text ${_symfix}/frame_rows.o ${_symfix}/frame_rows.bin
  DEPENDS ${_symsrc}/frame_rows.s VERBATIM)
list(APPEND _symbins ${_symfix}/frame_rows.bin)
add_custom_target(symfix DEPENDS ${_symbins})
add_dependencies(test_sym symfix)
target_compile_definitions(test_sym PRIVATE ZQ7_SYMFIX_DIR="${_symfix}" ZQ7_H8_OBJDUMP="${ZQ7_H8_OBJDUMP}"
                           ZQ7_H8_NM="${ZQ7_H8_NM}")
