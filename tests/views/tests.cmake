# The views tests' program, compiled with line information for the H8S: its flat image, and the
# reference disassembly with source lines and the symbols of the cross tools.
if(ZQ7_H8_GCC AND ZQ7_H8_OBJCOPY AND ZQ7_H8_OBJDUMP AND TARGET h8prog)
  set(_lp_dir ${PROJECT_BINARY_DIR}/listprog)
  set(_lp_src ${CMAKE_CURRENT_LIST_DIR}/list_prog.c)
  set(_lp ${_lp_dir}/list_prog)
  file(MAKE_DIRECTORY ${_lp_dir})
  get_filename_component(_lp_bin_dir ${ZQ7_H8_OBJDUMP} DIRECTORY)
  add_custom_command(OUTPUT ${_lp}.bin ${_lp}.dis ${_lp}.nm
    COMMAND ${ZQ7_H8_GCC} -ms -g -O1 -c ${_lp_src} -o ${_lp}.o
    COMMAND ${ZQ7_H8_GCC} -ms -nostdlib -nostartfiles -T ${ZQ7_H8PROG_DIR}/h8300s.ld
            ${ZQ7_H8PROG_DIR}/start-h8300s.o ${_lp}.o -o ${_lp}.coff
    COMMAND ${ZQ7_H8_OBJCOPY} -O binary ${_lp}.coff ${_lp}.bin
    COMMAND sh -c "'${ZQ7_H8_OBJDUMP}' -d -l '${_lp}.coff' > '${_lp}.dis'"
    COMMAND sh -c "'${_lp_bin_dir}/h8300-hms-nm' '${_lp}.coff' > '${_lp}.nm'"
    DEPENDS ${_lp_src} ${ZQ7_H8PROG_DIR}/start-h8300s.o ${ZQ7_H8PROG_DIR}/h8300s.ld
    VERBATIM)
  # An optimised build whose code runs through its source lines out of their order.
  set(_lo ${_lp_dir}/list_o2)
  add_custom_command(OUTPUT ${_lo}.bin ${_lo}.dis ${_lo}.nm
    COMMAND ${ZQ7_H8_GCC} -ms -g -O2 -c ${CMAKE_CURRENT_LIST_DIR}/list_o2.c -o ${_lo}.o
    COMMAND ${ZQ7_H8_GCC} -ms -nostdlib -nostartfiles -T ${ZQ7_H8PROG_DIR}/h8300s.ld
            ${ZQ7_H8PROG_DIR}/start-h8300s.o ${_lo}.o -o ${_lo}.coff
    COMMAND ${ZQ7_H8_OBJCOPY} -O binary ${_lo}.coff ${_lo}.bin
    COMMAND sh -c "'${ZQ7_H8_OBJDUMP}' -d -l '${_lo}.coff' > '${_lo}.dis'"
    COMMAND sh -c "'${_lp_bin_dir}/h8300-hms-nm' '${_lo}.coff' > '${_lo}.nm'"
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/list_o2.c ${ZQ7_H8PROG_DIR}/start-h8300s.o ${ZQ7_H8PROG_DIR}/h8300s.ld
    VERBATIM)
  add_custom_target(listprog DEPENDS ${_lp}.bin ${_lp}.dis ${_lp}.nm ${_lo}.bin ${_lo}.dis ${_lo}.nm)
  add_dependencies(test_views listprog)
  target_compile_definitions(test_views PRIVATE ZQ7_LISTPROG="${_lp}" ZQ7_LISTO2="${_lo}")
endif()

# The end-to-end screen test of the debugger windows loads the same program; test_e2e is made
# after the layer folders, so it is given the program once every target exists.
if(TARGET listprog)
  function(_zq7_listprog_e2e)
    if(TARGET test_e2e)
      add_dependencies(test_e2e listprog)
      target_compile_definitions(test_e2e PRIVATE ZQ7_LISTPROG="${PROJECT_BINARY_DIR}/listprog/list_prog")
    endif()
  endfunction()
  cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL _zq7_listprog_e2e)
endif()

# The shipped peripheral description of the demo CPU.
target_compile_definitions(test_views PRIVATE ZQ7_PER_DIR="${PROJECT_SOURCE_DIR}/src/views/per")

# The Data views' program for each CPU class (16-bit pointers on the H8/300, 32-bit on the
# others): its flat image and symbols.
if(ZQ7_H8_GCC AND ZQ7_H8_OBJCOPY AND ZQ7_H8_OBJDUMP AND TARGET h8prog)
  set(_dp_dir ${PROJECT_BINARY_DIR}/dataprog)
  file(MAKE_DIRECTORY ${_dp_dir})
  get_filename_component(_dp_bin_dir ${ZQ7_H8_OBJDUMP} DIRECTORY)
  set(_dp_outputs "")
  foreach(_cls h8300 h8300h h8300s)
    set(_flags "")
    if(_cls STREQUAL "h8300h")
      set(_flags -mh)
    elseif(_cls STREQUAL "h8300s")
      set(_flags -ms)
    endif()
    set(_dp ${_dp_dir}/data_prog-${_cls})
    add_custom_command(OUTPUT ${_dp}.bin ${_dp}.nm ${_dp}.dis
      COMMAND ${ZQ7_H8_GCC} ${_flags} -g -O1 -c ${CMAKE_CURRENT_LIST_DIR}/data_prog.c -o ${_dp}.o
      COMMAND ${ZQ7_H8_GCC} ${_flags} -nostdlib -nostartfiles -T ${ZQ7_H8PROG_DIR}/${_cls}.ld
              ${ZQ7_H8PROG_DIR}/start-${_cls}.o ${_dp}.o ${ZQ7_H8PROG_DIR}/support-${_cls}.o -o ${_dp}.coff
      COMMAND ${ZQ7_H8_OBJCOPY} -O binary ${_dp}.coff ${_dp}.bin
      COMMAND sh -c "'${_dp_bin_dir}/h8300-hms-nm' -n '${_dp}.coff' > '${_dp}.nm'"
      COMMAND sh -c "'${ZQ7_H8_OBJDUMP}' -d '${_dp}.coff' > '${_dp}.dis'"
      DEPENDS ${CMAKE_CURRENT_LIST_DIR}/data_prog.c ${ZQ7_H8PROG_DIR}/start-${_cls}.o ${ZQ7_H8PROG_DIR}/support-${_cls}.o
              ${ZQ7_H8PROG_DIR}/${_cls}.ld
      VERBATIM)
    list(APPEND _dp_outputs ${_dp}.bin ${_dp}.nm)
  endforeach()
  add_custom_target(dataprog DEPENDS ${_dp_outputs})
  add_dependencies(test_views dataprog)
  target_compile_definitions(test_views PRIVATE ZQ7_DATAPROG="${_dp_dir}/data_prog")
endif()

# The formatter libraries of the Data.MSYS tests: one with every entry, one without its first.
set(_msys_dir ${PROJECT_BINARY_DIR}/msys-test)
foreach(_variant full noinit)
  add_library(msystest_${_variant} MODULE ${CMAKE_CURRENT_LIST_DIR}/msys/fmtlib.c)
  set_target_properties(msystest_${_variant} PROPERTIES PREFIX "" OUTPUT_NAME fmt${_variant}
                        LIBRARY_OUTPUT_DIRECTORY ${_msys_dir})
  target_include_directories(msystest_${_variant} PRIVATE ${PROJECT_SOURCE_DIR}/src/sim)
  target_compile_options(msystest_${_variant} PRIVATE ${ZQ7_WARNINGS})
  add_dependencies(test_views msystest_${_variant})
endforeach()
target_compile_definitions(msystest_noinit PRIVATE NO_INIT)
target_compile_definitions(test_views PRIVATE ZQ7_MSYS_LIBS="${_msys_dir}")
# The terminal emulation's reference: pyte under the distribution's Python.
find_program(ZQ7_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(ZQ7_SYSTEM_PYTHON)
  target_compile_definitions(test_views PRIVATE ZQ7_SYSTEM_PYTHON="${ZQ7_SYSTEM_PYTHON}"
                                                ZQ7_TERM_PYTE="${CMAKE_CURRENT_LIST_DIR}/term_pyte.py")
endif()
