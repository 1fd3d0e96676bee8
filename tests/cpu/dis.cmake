# Reference data of the decoder sweep, made at build time with the cross disassembler when it is
# installed (the sweep test skips without it). The H8/300H and H8S classes share the h8300s
# listing: the reference disassembler decodes every class's instructions in either mode.
# (tests.cmake finds the cross tools.)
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

# Reference code of the assembler corpus, made with the cross assembler and linker when they are
# installed (the comparison test skips without them).
if(ZQ7_H8_AS AND ZQ7_H8_LD AND ZQ7_H8_OBJCOPY)
  add_executable(asm_corpus_gen ${CMAKE_CURRENT_LIST_DIR}/asm_corpus_gen.cc)
  target_include_directories(asm_corpus_gen PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(asm_corpus_gen PRIVATE zq7_cpu)
  set(asm_ref_dir ${PROJECT_BINARY_DIR}/asm_ref)
  set(asm_sources ${asm_ref_dir}/corpus_0.s ${asm_ref_dir}/corpus_H.s ${asm_ref_dir}/corpus_S.s)
  add_custom_command(
    OUTPUT ${asm_sources}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${asm_ref_dir}
    COMMAND asm_corpus_gen ${asm_ref_dir}
    DEPENDS asm_corpus_gen)
  set(asm_ref_files "")
  foreach(pair 0:h8300 H:h8300h S:h8300s)
    string(REPLACE ":" ";" parts ${pair})
    list(GET parts 0 cls)
    list(GET parts 1 emul)
    add_custom_command(
      OUTPUT ${asm_ref_dir}/${cls}.bin
      COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/asm_gas_ref.sh ${ZQ7_H8_AS} ${ZQ7_H8_LD}
              ${ZQ7_H8_OBJCOPY} ${asm_ref_dir}/corpus_${cls}.s ${emul} ${asm_ref_dir}/${cls}.bin
      DEPENDS ${asm_ref_dir}/corpus_${cls}.s ${CMAKE_CURRENT_LIST_DIR}/asm_gas_ref.sh
      COMMENT "Assembling the assembler corpus (${emul})")
    list(APPEND asm_ref_files ${asm_ref_dir}/${cls}.bin)
  endforeach()
  add_custom_target(asm_corpus_ref DEPENDS ${asm_ref_files})
  add_dependencies(test_cpu asm_corpus_ref)
endif()
