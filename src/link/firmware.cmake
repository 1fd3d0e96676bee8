# The controller firmware files that the modelled controller boots from the system directory,
# "fcch8s.zq7" (the VOTH emulator) and "fcch8sa.zq7" (the other controllers): written by a small
# generator of ours into the build directory next to the program (the system directory of the
# demo) and installed into the program's data folder prefix/share/zq7.
set(ZQ7_FIRMWARE_FILES ${PROJECT_BINARY_DIR}/fcch8s.zq7 ${PROJECT_BINARY_DIR}/fcch8sa.zq7)
add_executable(zq7_fwgen ${CMAKE_CURRENT_LIST_DIR}/firmware_gen.cc)
target_include_directories(zq7_fwgen PRIVATE ${CMAKE_CURRENT_LIST_DIR}/..)
target_compile_options(zq7_fwgen PRIVATE ${ZQ7_WARNINGS})
add_custom_command(
  OUTPUT ${ZQ7_FIRMWARE_FILES}
  COMMAND zq7_fwgen ${ZQ7_FIRMWARE_FILES}
  DEPENDS zq7_fwgen ${CMAKE_CURRENT_LIST_DIR}/firmware_file.h
  COMMENT "Writing the controller firmware files"
  VERBATIM)
add_custom_target(zq7_firmware ALL DEPENDS ${ZQ7_FIRMWARE_FILES})
if(TARGET zq7)
  add_dependencies(zq7 zq7_firmware)
endif()
install(FILES ${ZQ7_FIRMWARE_FILES} DESTINATION share/zq7)
