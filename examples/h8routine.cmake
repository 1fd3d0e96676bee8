# The H8 routine images of the debugger's target calls: each is assembled, linked where the
# emulation's memory map puts code (0x100; the code is position-independent) and stripped to the
# raw image <name>.bnk of the build folder; the end-to-end tests get its path as the definition
# named.
find_program(ZQ7_ROUTINE_AS h8300-hms-as ${ZQ7_TOOL_REQUIRED})
find_program(ZQ7_ROUTINE_LD h8300-hms-ld ${ZQ7_TOOL_REQUIRED})
find_program(ZQ7_ROUTINE_OBJCOPY h8300-hms-objcopy ${ZQ7_TOOL_REQUIRED})

function(_zq7_h8_routine_for_tests name definition)
  if(TARGET test_e2e)
    add_dependencies(test_e2e ${name})
    target_compile_definitions(test_e2e PRIVATE ${definition}="${PROJECT_BINARY_DIR}/${name}.bnk")
  endif()
endfunction()

function(zq7_h8_routine name source emulation definition)
  if(NOT (ZQ7_ROUTINE_AS AND ZQ7_ROUTINE_LD AND ZQ7_ROUTINE_OBJCOPY))
    return()
  endif()
  set(_out ${PROJECT_BINARY_DIR}/${name})
  file(MAKE_DIRECTORY ${_out})
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/${name}.bnk
    COMMAND ${ZQ7_ROUTINE_AS} -o ${_out}/${name}.o ${source}
    COMMAND ${ZQ7_ROUTINE_LD} -m${emulation} -Ttext 0x100 -e _start -o ${_out}/${name}.coff ${_out}/${name}.o
    COMMAND ${ZQ7_ROUTINE_OBJCOPY} -O binary ${_out}/${name}.coff ${PROJECT_BINARY_DIR}/${name}.bnk
    DEPENDS ${source}
    VERBATIM)
  add_custom_target(${name} ALL DEPENDS ${PROJECT_BINARY_DIR}/${name}.bnk)
  # The deferred call reads its arguments when it runs: they go in as text now.
  cmake_language(EVAL CODE
    "cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}]] CALL _zq7_h8_routine_for_tests [[${name}]] [[${definition}]])")
endfunction()
