# The kernel the task-awareness tests debug: built for the H8S and the H8/300H with the demo's
# start-up file and layout, 4 tasks, and 64 for the benchmark; with its symbol table beside each.
find_program(ZQ7_OSA_GCC h8300-hms-gcc ${ZQ7_TOOL_REQUIRED})
find_program(ZQ7_OSA_NM h8300-hms-nm ${ZQ7_TOOL_REQUIRED})
if(ZQ7_OSA_GCC AND ZQ7_OSA_NM)
  set(_kd ${PROJECT_BINARY_DIR}/osakernel)
  set(_ks ${CMAKE_CURRENT_LIST_DIR}/kernel)
  set(_demo ${PROJECT_SOURCE_DIR}/examples/demo)
  file(MAKE_DIRECTORY ${_kd})
  set(_kernels "")
  foreach(_variant "h8300s|-ms|4" "h8300h|-mh|4" "h8300s-64|-ms|64")
    string(REPLACE "|" ";" _v "${_variant}")
    list(GET _v 0 _name)
    list(GET _v 1 _flag)
    list(GET _v 2 _tasks)
    string(REGEX REPLACE "-.*" "" _arch ${_name})
    file(WRITE ${_kd}/${_arch}.ld.new "OUTPUT_ARCH(${_arch})\nINCLUDE ${_demo}/demo.ld\n")
    file(COPY_FILE ${_kd}/${_arch}.ld.new ${_kd}/${_arch}.ld ONLY_IF_DIFFERENT)
    set(_b ${_kd}/kernel-${_name})
    add_custom_command(OUTPUT ${_b}.coff ${_b}.nm
      COMMAND ${ZQ7_OSA_GCC} ${_flag} -c ${_demo}/start.S -o ${_b}-start.o
      COMMAND ${ZQ7_OSA_GCC} ${_flag} -g -O0 -DNTASKS=${_tasks} -c ${_ks}/kernel.c -o ${_b}.o
      COMMAND ${ZQ7_OSA_GCC} ${_flag} -c ${_ks}/kernel_yield.S -o ${_b}-yield.o
      COMMAND ${ZQ7_OSA_GCC} ${_flag} -nostdlib -nostartfiles -T ${_kd}/${_arch}.ld
              ${_b}-start.o ${_b}.o ${_b}-yield.o -o ${_b}.coff
      COMMAND sh -c "'${ZQ7_OSA_NM}' '${_b}.coff' > '${_b}.nm'"
      DEPENDS ${_ks}/kernel.c ${_ks}/kernel_yield.S ${_demo}/start.S ${_demo}/demo.ld ${_kd}/${_arch}.ld
      VERBATIM)
    list(APPEND _kernels ${_b}.coff)
  endforeach()
  add_custom_target(osakernel DEPENDS ${_kernels})
  add_dependencies(test_osaware osakernel zq7)
  target_compile_definitions(test_osaware PRIVATE ZQ7_OSA_KERNELS="${_kd}" ZQ7_PROGRAM="$<TARGET_FILE:zq7>")
endif()

# Extensions and interpreter fixtures: PowerPC code linked at text 0 and data 0x10000, its two
# segments as raw images and its symbol table beside them (the tests wrap them into files). The
# corpus is built at -O0 and -O2 and also for the host, whose results are the oracle.
find_program(ZQ7_PPC_GCC powerpc-linux-gnu-gcc ${ZQ7_TOOL_REQUIRED})
find_program(ZQ7_PPC_LD powerpc-linux-gnu-ld ${ZQ7_TOOL_REQUIRED})
find_program(ZQ7_PPC_OBJCOPY powerpc-linux-gnu-objcopy ${ZQ7_TOOL_REQUIRED})
find_program(ZQ7_PPC_NM powerpc-linux-gnu-nm ${ZQ7_TOOL_REQUIRED})
if(ZQ7_PPC_GCC AND ZQ7_PPC_LD AND ZQ7_PPC_OBJCOPY AND ZQ7_PPC_NM)
  set(_ed ${PROJECT_BINARY_DIR}/osaext)
  set(_es ${CMAKE_CURRENT_LIST_DIR}/ext)
  file(MAKE_DIRECTORY ${_ed})
  set(_cflags -ffreestanding -fno-pic -mno-sdata -msoft-float -fno-stack-protector -fno-builtin -nostdlib)
  set(_exts "")
  # name|optimisation|sources (relative to ext/, separated by +)
  foreach(_variant "corpus-O0|-O0|corpus.c" "corpus-O2|-O2|corpus.c" "edges|-O2|edges.S"
                   "modules|-O2|modules.c+traps.S" "kernelext|-O2|kernelext.c+traps.S"
                   "cmds|-O2|cmds.c+traps.S" "services|-O2|services.c+traps.S"
                   "analyzer|-O2|analyzer.c+traps.S" "windows|-O2|windows.c+traps.S")
    string(REPLACE "|" ";" _v "${_variant}")
    list(GET _v 0 _name)
    list(GET _v 1 _opt)
    list(GET _v 2 _srcs)
    string(REPLACE "+" ";" _srcs "${_srcs}")
    set(_objs "")
    set(_cmds "")
    set(_deps ${_es}/ext.ld)
    foreach(_s IN LISTS _srcs)
      set(_o ${_ed}/${_name}-${_s}.o)
      list(APPEND _cmds COMMAND ${ZQ7_PPC_GCC} ${_opt} ${_cflags} -c ${_es}/${_s} -o ${_o})
      list(APPEND _objs ${_o})
      list(APPEND _deps ${_es}/${_s})
    endforeach()
    set(_b ${_ed}/${_name})
    add_custom_command(OUTPUT ${_b}.text ${_b}.data ${_b}.nm
      ${_cmds}
      COMMAND ${ZQ7_PPC_LD} -T ${_es}/ext.ld ${_objs} -o ${_b}.elf
      COMMAND ${ZQ7_PPC_OBJCOPY} -O binary -j .text ${_b}.elf ${_b}.text
      COMMAND ${ZQ7_PPC_OBJCOPY} -O binary -j .data ${_b}.elf ${_b}.data
      COMMAND sh -c "'${ZQ7_PPC_NM}' '${_b}.elf' > '${_b}.nm'"
      DEPENDS ${_deps} ${_es}/corpus.h
      VERBATIM)
    list(APPEND _exts ${_b}.text)
  endforeach()
  add_custom_target(osaext DEPENDS ${_exts})
  add_dependencies(test_osaware osaext)
  target_sources(test_osaware PRIVATE ${_es}/corpus.c)
  target_compile_definitions(test_osaware PRIVATE ZQ7_OSA_EXTENSIONS="${_ed}")
endif()
