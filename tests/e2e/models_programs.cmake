# The programs of the simulation-model tests and the logic probe's, for the classes with a 24-bit
# address space (the models' registers lie at 0x400000): built as the run-control programs are.
foreach(_pc models:h8300h models:h8300s probe:h8300s)
  string(REPLACE ":" ";" _pc ${_pc})
  list(GET _pc 0 _prog)
  list(GET _pc 1 _cls)
  set(_flags $<IF:$<STREQUAL:${_cls},h8300h>,-mh,-ms>)
  set(_src ${CMAKE_CURRENT_LIST_DIR}/programs/${_prog}.c)
  set(_b ${_ep}/${_prog}-${_cls})
  add_custom_command(OUTPUT ${_b}.coff
    COMMAND ${ZQ7_E2E_GCC} ${_flags} -c ${_demo}/start.S -o ${_b}-start.o
    COMMAND ${ZQ7_E2E_GCC} ${_flags} -O1 -c ${_src} -o ${_b}.o
    COMMAND ${ZQ7_E2E_GCC} ${_flags} -nostdlib -nostartfiles -T ${_ep}/${_cls}.ld ${_b}-start.o ${_b}.o -o ${_b}.coff
    DEPENDS ${_src} ${_demo}/start.S ${_demo}/demo.ld ${_ep}/${_cls}.ld
    VERBATIM)
  list(APPEND _models_files ${_b}.coff)
endforeach()
add_custom_target(e2eprog_models DEPENDS ${_models_files})
add_dependencies(test_e2e e2eprog_models simmodel_timer simmodel_uart protocol_edges)
