# Reference files of the load tests: a program of each H8 class (built by the interpreter's test
# programs) converted by the cross tools into each plain format and into its binary image.
if(ZQ7_H8_OBJCOPY AND DEFINED ZQ7_H8PROG_DIR)
  set(_loadfix ${PROJECT_BINARY_DIR}/loadfix)
  file(MAKE_DIRECTORY ${_loadfix})
  set(_loadfiles "")
  foreach(_cls h8300 h8300h h8300s)
    set(_coff ${ZQ7_H8PROG_DIR}/arith-${_cls}.coff)
    set(_base ${_loadfix}/arith-${_cls})
    add_custom_command(OUTPUT ${_base}.bin ${_base}.srec ${_base}.ihex ${_base}.tekhex ${_base}.sym.srec ${_base}.coff
      COMMAND ${ZQ7_H8_OBJCOPY} -O binary ${_coff} ${_base}.bin
      COMMAND ${ZQ7_H8_OBJCOPY} -O srec ${_coff} ${_base}.srec
      COMMAND ${ZQ7_H8_OBJCOPY} -O ihex ${_coff} ${_base}.ihex
      COMMAND ${ZQ7_H8_OBJCOPY} -O tekhex ${_coff} ${_base}.tekhex
      COMMAND ${ZQ7_H8_OBJCOPY} -O symbolsrec ${_coff} ${_base}.sym.srec
      COMMAND ${CMAKE_COMMAND} -E copy ${_coff} ${_base}.coff
      # The interpreter's rule makes the object file beside the image it names as its output.
      DEPENDS ${ZQ7_H8PROG_DIR}/arith-${_cls}.bin VERBATIM)
    list(APPEND _loadfiles ${_base}.bin)
  endforeach()
  add_custom_target(loadfix DEPENDS ${_loadfiles})
  add_dependencies(test_load loadfix)
  target_compile_definitions(test_load PRIVATE ZQ7_LOADFIX_DIR="${_loadfix}")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/fixtures/coff/tests.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/fixtures/coff/dwarf.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/fixtures/stabs/tests.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/fixtures/elf/tests.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/fixtures/stabs_cpp/tests.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/fixtures/coff_cpp/tests.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/fixtures/pack/tests.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/fixtures/cpp/tests.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/fixtures/cpp_names/tests.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/fixtures/ieee695/tests.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/fixtures/ubrof/tests.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/fixtures/hp64000/tests.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/fixtures/sysrof/tests.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/fixtures/listing/tests.cmake)
