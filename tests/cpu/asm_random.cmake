# Reference code of the random assembler lines (a fixed seed, a bounded count per class), made
# with the cross assembler and linker when they are installed (the comparison skips without them).
find_program(ZQ7_H8_AS h8300-hms-as)
find_program(ZQ7_H8_LD h8300-hms-ld)
find_program(ZQ7_H8_OBJCOPY h8300-hms-objcopy)
if(ZQ7_H8_AS AND ZQ7_H8_LD AND ZQ7_H8_OBJCOPY)
  add_executable(asm_random_gen ${CMAKE_CURRENT_LIST_DIR}/asm_random_gen.cc)
  target_include_directories(asm_random_gen PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(asm_random_gen PRIVATE zq7_app)
  set(asm_rand_dir ${PROJECT_BINARY_DIR}/asm_random)
  set(asm_rand_sources ${asm_rand_dir}/random_0.s ${asm_rand_dir}/random_H.s ${asm_rand_dir}/random_S.s)
  add_custom_command(
    OUTPUT ${asm_rand_sources}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${asm_rand_dir}
    COMMAND asm_random_gen ${asm_rand_dir}
    DEPENDS asm_random_gen)
  set(asm_rand_files "")
  foreach(pair 0:h8300 H:h8300h S:h8300s)
    string(REPLACE ":" ";" parts ${pair})
    list(GET parts 0 cls)
    list(GET parts 1 emul)
    add_custom_command(
      OUTPUT ${asm_rand_dir}/${cls}.bin
      COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/asm_gas_ref.sh ${ZQ7_H8_AS} ${ZQ7_H8_LD}
              ${ZQ7_H8_OBJCOPY} ${asm_rand_dir}/random_${cls}.s ${emul} ${asm_rand_dir}/${cls}.bin
      DEPENDS ${asm_rand_dir}/random_${cls}.s ${CMAKE_CURRENT_LIST_DIR}/asm_gas_ref.sh
      COMMENT "Assembling the random assembler lines (${emul})")
    list(APPEND asm_rand_files ${asm_rand_dir}/${cls}.bin)
  endforeach()
  add_custom_target(asm_random_ref DEPENDS ${asm_rand_files})
  add_dependencies(test_cpu asm_random_ref)
endif()
