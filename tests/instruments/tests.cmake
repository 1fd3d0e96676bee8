# The EPROM simulator's load tests: an H8 program of the interpreter's test programs as the cross
# tools' S-record and Intel hex files and binary image.
if(ZQ7_H8_OBJCOPY AND DEFINED ZQ7_H8PROG_DIR)
  set(_esifix ${PROJECT_BINARY_DIR}/esifix)
  file(MAKE_DIRECTORY ${_esifix})
  set(_coff ${ZQ7_H8PROG_DIR}/arith-h8300h.coff)
  add_custom_command(OUTPUT ${_esifix}/arith.srec ${_esifix}/arith.ihex ${_esifix}/arith.bin
    COMMAND ${ZQ7_H8_OBJCOPY} -O srec ${_coff} ${_esifix}/arith.srec
    COMMAND ${ZQ7_H8_OBJCOPY} -O ihex ${_coff} ${_esifix}/arith.ihex
    COMMAND ${ZQ7_H8_OBJCOPY} -O binary ${_coff} ${_esifix}/arith.bin
    DEPENDS ${ZQ7_H8PROG_DIR}/arith-h8300h.bin VERBATIM)
  add_custom_target(esifix DEPENDS ${_esifix}/arith.srec ${_esifix}/arith.ihex ${_esifix}/arith.bin)
  add_dependencies(test_instruments esifix)
  target_compile_definitions(test_instruments PRIVATE ZQ7_ESIFIX_DIR="${_esifix}")
endif()
