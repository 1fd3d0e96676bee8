# The bytecode interpreter that the Java VM awareness tests debug: built for the H8/300H with the
# demo's start-up file and linker script, with the cross tools' symbol table and section headers.
if(ZQ7_E2E_GCC AND ZQ7_E2E_NM AND ZQ7_E2E_OBJDUMP)
  set(_jv_dir ${PROJECT_BINARY_DIR}/e2eprog)
  set(_jv_demo ${PROJECT_SOURCE_DIR}/examples/demo)
  set(_jv ${_jv_dir}/bcvm-h8300h)
  set(_jv_src ${CMAKE_CURRENT_LIST_DIR}/programs/bcvm.c)
  add_custom_command(OUTPUT ${_jv}.coff ${_jv}.nm ${_jv}.sections
    COMMAND ${ZQ7_E2E_GCC} -mh -c ${_jv_demo}/start.S -o ${_jv}-start.o
    COMMAND ${ZQ7_E2E_GCC} -mh -g -O0 -c ${_jv_src} -o ${_jv}.o
    COMMAND ${ZQ7_E2E_GCC} -mh -nostdlib -nostartfiles -T ${_jv_dir}/h8300h.ld
            ${_jv}-start.o ${_jv}.o -o ${_jv}.coff
    COMMAND sh -c "'${ZQ7_E2E_NM}' -n '${_jv}.coff' > '${_jv}.nm'"
    COMMAND sh -c "'${ZQ7_E2E_OBJDUMP}' -h '${_jv}.coff' > '${_jv}.sections'"
    DEPENDS ${_jv_src} ${_jv_demo}/start.S ${_jv_demo}/demo.ld ${_jv_dir}/h8300h.ld
    VERBATIM)
  add_custom_target(bcvmprog DEPENDS ${_jv}.coff)
  add_dependencies(test_e2e bcvmprog)
  target_compile_definitions(test_e2e PRIVATE ZQ7_BCVM="${_jv}")
endif()
