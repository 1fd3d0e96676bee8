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

# Reference code of generated assembler lines: a generator program of ours writes one source per CPU
# class (<prefix>_0.s, _H.s, _S.s) into dir, which the cross assembler and linker turn into
# <class>.bin; test_cpu depends on them. Without the tools the comparisons skip.
function(zq7_gas_reference name generator dir prefix what)
  if(NOT (ZQ7_H8_AS AND ZQ7_H8_LD AND ZQ7_H8_OBJCOPY))
    return()
  endif()
  add_executable(${name}_gen ${generator})
  target_include_directories(${name}_gen PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name}_gen PRIVATE zq7_cpu)
  set(sources ${dir}/${prefix}_0.s ${dir}/${prefix}_H.s ${dir}/${prefix}_S.s)
  add_custom_command(
    OUTPUT ${sources}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${name}_gen ${dir}
    DEPENDS ${name}_gen)
  set(bins "")
  foreach(pair 0:h8300 H:h8300h S:h8300s)
    string(REPLACE ":" ";" parts ${pair})
    list(GET parts 0 cls)
    list(GET parts 1 emul)
    add_custom_command(
      OUTPUT ${dir}/${cls}.bin
      COMMAND sh ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/asm_gas_ref.sh ${ZQ7_H8_AS} ${ZQ7_H8_LD}
              ${ZQ7_H8_OBJCOPY} ${dir}/${prefix}_${cls}.s ${emul} ${dir}/${cls}.bin
      DEPENDS ${dir}/${prefix}_${cls}.s ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/asm_gas_ref.sh
      COMMENT "Assembling ${what} (${emul})")
    list(APPEND bins ${dir}/${cls}.bin)
  endforeach()
  add_custom_target(${name}_ref DEPENDS ${bins})
  add_dependencies(test_cpu ${name}_ref)
endfunction()

# The assembler corpus.
zq7_gas_reference(asm_corpus ${CMAKE_CURRENT_LIST_DIR}/asm_corpus_gen.cc ${PROJECT_BINARY_DIR}/asm_ref
                  corpus "the assembler corpus")
