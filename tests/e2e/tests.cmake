# Build steps of the end-to-end tests.
include(${CMAKE_CURRENT_LIST_DIR}/sim_programs.cmake)
# The programs the run-control tests debug: built for each CPU class by the cross compiler with the
# demo's start-up file and linker script, with the cross tools' disassembly with lines and symbol
# table beside each, which the tests take their addresses from.
find_program(ZQ7_E2E_GCC h8300-hms-gcc ${ZQ7_TOOL_REQUIRED})
find_program(ZQ7_E2E_OBJDUMP h8300-hms-objdump ${ZQ7_TOOL_REQUIRED})
find_program(ZQ7_E2E_NM h8300-hms-nm ${ZQ7_TOOL_REQUIRED})
if(ZQ7_E2E_GCC AND ZQ7_E2E_OBJDUMP AND ZQ7_E2E_NM)
  set(_ep ${PROJECT_BINARY_DIR}/e2eprog)
  set(_demo ${PROJECT_SOURCE_DIR}/examples/demo)
  file(MAKE_DIRECTORY ${_ep})
  set(_ep_files "")
  foreach(_cls h8300 h8300h h8300s)
    if(_cls STREQUAL "h8300h")
      set(_flags -mh)
    elseif(_cls STREQUAL "h8300s")
      set(_flags -ms)
    else()
      set(_flags "")
    endif()
    file(WRITE ${_ep}/${_cls}.ld.new "OUTPUT_ARCH(${_cls})\nINCLUDE ${_demo}/demo.ld\n")
    file(COPY_FILE ${_ep}/${_cls}.ld.new ${_ep}/${_cls}.ld ONLY_IF_DIFFERENT)
    foreach(_prog runctl recurse hllexpr)
      set(_src ${CMAKE_CURRENT_LIST_DIR}/programs/${_prog}.c)
      set(_b ${_ep}/${_prog}-${_cls})
      add_custom_command(OUTPUT ${_b}.coff ${_b}.lines ${_b}.nm
        COMMAND ${ZQ7_E2E_GCC} ${_flags} -c ${_demo}/start.S -o ${_b}-start.o
        COMMAND ${ZQ7_E2E_GCC} ${_flags} -g -O0 -c ${_src} -o ${_b}.o
        COMMAND ${ZQ7_E2E_GCC} ${_flags} -nostdlib -nostartfiles -T ${_ep}/${_cls}.ld
                ${_b}-start.o ${_b}.o -o ${_b}.coff
        COMMAND sh -c "'${ZQ7_E2E_OBJDUMP}' -d -l '${_b}.coff' > '${_b}.lines'"
        COMMAND sh -c "'${ZQ7_E2E_NM}' '${_b}.coff' > '${_b}.nm'"
        DEPENDS ${_src} ${_demo}/start.S ${_demo}/demo.ld ${_ep}/${_cls}.ld
        VERBATIM)
      list(APPEND _ep_files ${_b}.coff)
    endforeach()
  endforeach()
  add_custom_target(e2eprog DEPENDS ${_ep_files})
  add_dependencies(test_e2e e2eprog)
  target_compile_definitions(test_e2e PRIVATE ZQ7_E2E_PROGRAMS="${_ep}")
  include(${CMAKE_CURRENT_LIST_DIR}/java_programs.cmake)
  include(${CMAKE_CURRENT_LIST_DIR}/models_programs.cmake)
endif()
# The trace tests record the run-control programs on the simulator.
if(TARGET test_trace AND TARGET e2eprog)
  add_dependencies(test_trace e2eprog)
  target_compile_definitions(test_trace PRIVATE ZQ7_E2E_PROGRAMS="${PROJECT_BINARY_DIR}/e2eprog")
endif()
