# The differential-load agent that DIFFLOAD's agent-file argument takes: assembled and linked at
# address 0 (its code is position-independent) and stripped to the raw image, diffagent.bnk of the
# build folder.
find_program(ZQ7_AGENT_AS h8300-hms-as ${ZQ7_TOOL_REQUIRED})
find_program(ZQ7_AGENT_LD h8300-hms-ld ${ZQ7_TOOL_REQUIRED})
find_program(ZQ7_AGENT_OBJCOPY h8300-hms-objcopy ${ZQ7_TOOL_REQUIRED})
if(ZQ7_AGENT_AS AND ZQ7_AGENT_LD AND ZQ7_AGENT_OBJCOPY)
  set(_agent_src ${CMAKE_CURRENT_LIST_DIR}/diffagent.s)
  set(_agent_out ${PROJECT_BINARY_DIR}/diffagent)
  file(MAKE_DIRECTORY ${_agent_out})
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/diffagent.bnk
    COMMAND ${ZQ7_AGENT_AS} -o ${_agent_out}/diffagent.o ${_agent_src}
    COMMAND ${ZQ7_AGENT_LD} -mh8300h -Ttext 0 -e _start -o ${_agent_out}/diffagent.coff ${_agent_out}/diffagent.o
    COMMAND ${ZQ7_AGENT_OBJCOPY} -O binary ${_agent_out}/diffagent.coff ${PROJECT_BINARY_DIR}/diffagent.bnk
    DEPENDS ${_agent_src}
    VERBATIM)
  add_custom_target(diffagent ALL DEPENDS ${PROJECT_BINARY_DIR}/diffagent.bnk)
  function(_zq7_diffagent_for_tests)
    if(TARGET test_e2e)
      add_dependencies(test_e2e diffagent)
      target_compile_definitions(test_e2e PRIVATE ZQ7_DIFF_AGENT="${PROJECT_BINARY_DIR}/diffagent.bnk")
    endif()
  endfunction()
  cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL _zq7_diffagent_for_tests)
endif()
