# Reference data of the decoder sweep, made at build time with the cross disassembler when it is
# installed (the sweep test skips without it). The H8/300H and H8S classes share the h8300s
# listing: the reference disassembler decodes every class's instructions in either mode.
find_program(ZQ7_H8_OBJDUMP h8300-hms-objdump)
if(ZQ7_H8_OBJDUMP)
  add_executable(dis_sweep_gen ${CMAKE_CURRENT_LIST_DIR}/dis_sweep_gen.cc)
  set(dis_ref_dir ${PROJECT_BINARY_DIR}/dis_ref)
  add_custom_command(
    OUTPUT ${dis_ref_dir}/cases.bin
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dis_ref_dir}
    COMMAND dis_sweep_gen ${dis_ref_dir}/cases.bin
    DEPENDS dis_sweep_gen)
  set(dis_ref_files "")
  foreach(m h8300 h8300s)
    add_custom_command(
      OUTPUT ${dis_ref_dir}/${m}.txt
      COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/dis_objdump_ref.sh ${ZQ7_H8_OBJDUMP} ${m}
              ${dis_ref_dir}/cases.bin ${dis_ref_dir}/${m}.txt
      DEPENDS ${dis_ref_dir}/cases.bin ${CMAKE_CURRENT_LIST_DIR}/dis_objdump_ref.sh
      COMMENT "Disassembling the decoder sweep (${m})")
    list(APPEND dis_ref_files ${dis_ref_dir}/${m}.txt)
  endforeach()
  add_custom_target(dis_sweep_ref DEPENDS ${dis_ref_files})
  add_dependencies(test_cpu dis_sweep_ref)
endif()
