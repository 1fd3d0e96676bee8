# The demo program that `make run` loads: built for the H8S class with the cross compiler (which has
# no C library, hence the start-up file and the linker script of this folder) into demo.coff of the
# build folder, the system directory of the demo configuration. Without the cross tools there is no
# demo program and the start script loads nothing. The source goes beside the program, where the
# list window looks for it first.
find_program(ZQ7_DEMO_GCC h8300-hms-gcc ${ZQ7_TOOL_REQUIRED})
if(ZQ7_DEMO_GCC)
  set(_demo_src ${CMAKE_CURRENT_LIST_DIR})
  set(_demo_out ${PROJECT_BINARY_DIR}/demo)
  file(MAKE_DIRECTORY ${_demo_out})
  file(WRITE ${_demo_out}/h8300s.ld.new "OUTPUT_ARCH(h8300s)\nINCLUDE ${_demo_src}/demo.ld\n")
  file(COPY_FILE ${_demo_out}/h8300s.ld.new ${_demo_out}/h8300s.ld ONLY_IF_DIFFERENT)
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/demo.coff
    COMMAND ${ZQ7_DEMO_GCC} -ms -c ${_demo_src}/start.S -o ${_demo_out}/start.o
    COMMAND ${ZQ7_DEMO_GCC} -ms -g -O0 -c ${_demo_src}/demo.c -o ${_demo_out}/demo.o
    COMMAND ${ZQ7_DEMO_GCC} -ms -nostdlib -nostartfiles -T ${_demo_out}/h8300s.ld
            ${_demo_out}/start.o ${_demo_out}/demo.o -o ${PROJECT_BINARY_DIR}/demo.coff
    COMMAND ${CMAKE_COMMAND} -E copy ${_demo_src}/demo.c ${PROJECT_BINARY_DIR}/demo.c
    DEPENDS ${_demo_src}/demo.c ${_demo_src}/start.S ${_demo_src}/demo.ld ${_demo_out}/h8300s.ld
    VERBATIM)
  add_custom_target(demo ALL DEPENDS ${PROJECT_BINARY_DIR}/demo.coff)
  # The end-to-end tests run the demo as `make run` does; they exist once every target does.
  function(_zq7_demo_for_tests)
    if(TARGET test_e2e)
      add_dependencies(test_e2e demo)
      target_compile_definitions(test_e2e PRIVATE ZQ7_DEMO_PROGRAM="${PROJECT_BINARY_DIR}/demo.coff")
    endif()
  endfunction()
  cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL _zq7_demo_for_tests)
endif()
