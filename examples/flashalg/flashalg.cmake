# The flash routine that FLASH.TARGET's file argument takes: assembled and linked at address 0 (its
# code is position-independent) and stripped to the raw image, flashalg.bnk of the build folder.
find_program(ZQ7_FLASHALG_AS h8300-hms-as ${ZQ7_TOOL_REQUIRED})
find_program(ZQ7_FLASHALG_LD h8300-hms-ld ${ZQ7_TOOL_REQUIRED})
find_program(ZQ7_FLASHALG_OBJCOPY h8300-hms-objcopy ${ZQ7_TOOL_REQUIRED})
if(ZQ7_FLASHALG_AS AND ZQ7_FLASHALG_LD AND ZQ7_FLASHALG_OBJCOPY)
  set(_flashalg_src ${CMAKE_CURRENT_LIST_DIR}/flashalg.s)
  set(_flashalg_out ${PROJECT_BINARY_DIR}/flashalg)
  file(MAKE_DIRECTORY ${_flashalg_out})
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/flashalg.bnk
    COMMAND ${ZQ7_FLASHALG_AS} -o ${_flashalg_out}/flashalg.o ${_flashalg_src}
    COMMAND ${ZQ7_FLASHALG_LD} -mh8300s -Ttext 0 -e _start -o ${_flashalg_out}/flashalg.coff ${_flashalg_out}/flashalg.o
    COMMAND ${ZQ7_FLASHALG_OBJCOPY} -O binary ${_flashalg_out}/flashalg.coff ${PROJECT_BINARY_DIR}/flashalg.bnk
    DEPENDS ${_flashalg_src}
    VERBATIM)
  add_custom_target(flashalg ALL DEPENDS ${PROJECT_BINARY_DIR}/flashalg.bnk)
  function(_zq7_flashalg_for_tests)
    if(TARGET test_e2e)
      add_dependencies(test_e2e flashalg)
      target_compile_definitions(test_e2e PRIVATE ZQ7_FLASH_ALG="${PROJECT_BINARY_DIR}/flashalg.bnk")
    endif()
  endfunction()
  cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL _zq7_flashalg_for_tests)
endif()
