# Build steps of the end-to-end tests.
include(${CMAKE_CURRENT_LIST_DIR}/sim_programs.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/symbol_programs.cmake)
# The flash routine that records its calls, for the FLASH.TARGET tests.
zq7_h8_routine(flashlog ${CMAKE_CURRENT_LIST_DIR}/programs/flashlog.s h8300s ZQ7_FLASH_LOG)
# The program that the on-chip flash tests program into two blocks and run.
zq7_h8_routine(flashrun ${CMAKE_CURRENT_LIST_DIR}/programs/flashrun.s h8300s ZQ7_FLASH_RUN)
# The programs the run-control tests debug: built for each CPU class by the cross compiler with the
# demo's start-up file and linker script, with the cross tools' disassembly with lines and symbol
# table beside each, which the tests take their addresses from.
find_program(ZQ7_E2E_GCC h8300-hms-gcc ${ZQ7_TOOL_REQUIRED})
find_program(ZQ7_E2E_OBJDUMP h8300-hms-objdump ${ZQ7_TOOL_REQUIRED})
find_program(ZQ7_E2E_NM h8300-hms-nm ${ZQ7_TOOL_REQUIRED})
if(ZQ7_E2E_GCC AND ZQ7_E2E_OBJDUMP AND ZQ7_E2E_NM)
  set(_ep ${PROJECT_BINARY_DIR}/e2eprog)
  set(_demo ${PROJECT_SOURCE_DIR}/examples/demo)
  file(MAKE_DIRECTORY ${_ep})
  set(_ep_files "")
  foreach(_cls h8300 h8300h h8300s)
    if(_cls STREQUAL "h8300h")
      set(_flags -mh)
    elseif(_cls STREQUAL "h8300s")
      set(_flags -ms)
    else()
      set(_flags "")
    endif()
    file(WRITE ${_ep}/${_cls}.ld.new "OUTPUT_ARCH(${_cls})\nINCLUDE ${_demo}/demo.ld\n")
    file(COPY_FILE ${_ep}/${_cls}.ld.new ${_ep}/${_cls}.ld ONLY_IF_DIFFERENT)
    foreach(_prog runctl recurse hllexpr frames analysis channels draw hotcold ctsdemo ctslong logdemo snoopdemo letters hl tracerun)
      set(_src ${CMAKE_CURRENT_LIST_DIR}/programs/${_prog}.c)
      set(_b ${_ep}/${_prog}-${_cls})
      add_custom_command(OUTPUT ${_b}.coff ${_b}.lines ${_b}.nm
        COMMAND ${ZQ7_E2E_GCC} ${_flags} -c ${_demo}/start.S -o ${_b}-start.o
        COMMAND ${ZQ7_E2E_GCC} ${_flags} -g -O0 -c ${_src} -o ${_b}.o
        COMMAND ${ZQ7_E2E_GCC} ${_flags} -nostdlib -nostartfiles -T ${_ep}/${_cls}.ld
                ${_b}-start.o ${_b}.o -o ${_b}.coff
        COMMAND sh -c "'${ZQ7_E2E_OBJDUMP}' -d -l '${_b}.coff' > '${_b}.lines'"
        COMMAND sh -c "'${ZQ7_E2E_NM}' '${_b}.coff' > '${_b}.nm'"
        DEPENDS ${_src} ${_demo}/start.S ${_demo}/demo.ld ${_ep}/${_cls}.ld
        VERBATIM)
      list(APPEND _ep_files ${_b}.coff)
    endforeach()
  endforeach()
  # The HLL program also in the builds whose int or pointers differ: normal mode (2-byte
  # pointers on the 32-bit CPUs) and 4-byte int; and the builds that pass every argument on the stack.
  foreach(_variant "h8300hn|h8300hn|-mh;-mn" "h8300sn|h8300sn|-ms;-mn" "h8300h32|h8300h|-mh;-mint32"
                   "h8300stk|h8300|-mno-quickcall" "h8300hstk|h8300h|-mh;-mno-quickcall")
    string(REPLACE "|" ";" _v "${_variant}")
    list(GET _v 0 _cls)
    list(GET _v 1 _arch)
    list(SUBLIST _v 2 -1 _flags)
    file(WRITE ${_ep}/${_arch}.ld.new "OUTPUT_ARCH(${_arch})\nINCLUDE ${_demo}/demo.ld\n")
    file(COPY_FILE ${_ep}/${_arch}.ld.new ${_ep}/${_arch}.ld ONLY_IF_DIFFERENT)
    set(_b ${_ep}/hllexpr-${_cls})
    add_custom_command(OUTPUT ${_b}.coff
      COMMAND ${ZQ7_E2E_GCC} ${_flags} -c ${_demo}/start.S -o ${_b}-start.o
      COMMAND ${ZQ7_E2E_GCC} ${_flags} -g -O0 -c ${CMAKE_CURRENT_LIST_DIR}/programs/hllexpr.c -o ${_b}.o
      COMMAND ${ZQ7_E2E_GCC} ${_flags} -nostdlib -nostartfiles -T ${_ep}/${_arch}.ld ${_b}-start.o ${_b}.o -o ${_b}.coff
      DEPENDS ${CMAKE_CURRENT_LIST_DIR}/programs/hllexpr.c ${_demo}/start.S ${_demo}/demo.ld ${_ep}/${_arch}.ld
      VERBATIM)
    list(APPEND _ep_files ${_b}.coff)
  endforeach()
  # A register variable of an optimised build.
  foreach(_cls h8300 h8300h)
    set(_flags "")
    if(_cls STREQUAL "h8300h")
      set(_flags -mh)
    endif()
    set(_b ${_ep}/regvar-${_cls})
    add_custom_command(OUTPUT ${_b}.coff
      COMMAND ${ZQ7_E2E_GCC} ${_flags} -c ${_demo}/start.S -o ${_b}-start.o
      COMMAND ${ZQ7_E2E_GCC} ${_flags} -g -O1 -c ${CMAKE_CURRENT_LIST_DIR}/programs/regvar.c -o ${_b}.o
      COMMAND ${ZQ7_E2E_GCC} ${_flags} -nostdlib -nostartfiles -T ${_ep}/${_cls}.ld ${_b}-start.o ${_b}.o -o ${_b}.coff
      DEPENDS ${CMAKE_CURRENT_LIST_DIR}/programs/regvar.c ${_demo}/start.S ${_ep}/${_cls}.ld VERBATIM)
    list(APPEND _ep_files ${_b}.coff)
  endforeach()
  # A C++ method for H8/300H (COFF debug information), with its disassembly for the tests'
  # addresses.
  find_program(ZQ7_E2E_GXX h8300-hms-g++ ${ZQ7_TOOL_REQUIRED})
  if(ZQ7_E2E_GXX)
    set(_b ${_ep}/method-h8300h)
    add_custom_command(OUTPUT ${_b}.coff ${_b}.lines
      COMMAND ${ZQ7_E2E_GCC} -mh -c ${_demo}/start.S -o ${_b}-start.o
      COMMAND ${ZQ7_E2E_GXX} -mh -gcoff -O0 -fno-exceptions -c ${CMAKE_CURRENT_LIST_DIR}/programs/method.cc -o ${_b}.o
      COMMAND ${ZQ7_E2E_GCC} -mh -nostdlib -nostartfiles -T ${_ep}/h8300h.ld ${_b}-start.o ${_b}.o -o ${_b}.coff
      COMMAND sh -c "'${ZQ7_E2E_OBJDUMP}' -d -l '${_b}.coff' > '${_b}.lines'"
      DEPENDS ${CMAKE_CURRENT_LIST_DIR}/programs/method.cc ${_demo}/start.S ${_ep}/h8300h.ld VERBATIM)
    list(APPEND _ep_files ${_b}.coff)
  endif()
  # C++ calls (overloads, operator functions, member-function pointers, virtual bases) with stabs
  # in COFF, per CPU class; the H8/300 takes its multiplications from the compiler's library, and
  # the H8/300H build passes its arguments on the stack.
  if(ZQ7_E2E_GXX)
    foreach(_v "h8300;;-lgcc" "h8300h;-mh -mno-quickcall;" "h8300s;-ms;")
      list(GET _v 0 _cls)
      list(GET _v 1 _flags)
      list(GET _v 2 _libs)
      separate_arguments(_flags)
      set(_b ${_ep}/classcall-${_cls})
      add_custom_command(OUTPUT ${_b}.coff
        COMMAND ${ZQ7_E2E_GCC} ${_flags} -c ${_demo}/start.S -o ${_b}-start.o
        COMMAND ${ZQ7_E2E_GXX} ${_flags} -gstabs+ -O0 -fno-exceptions -fno-rtti -c ${CMAKE_CURRENT_LIST_DIR}/programs/classcall.cc -o ${_b}.o
        COMMAND ${ZQ7_E2E_GCC} ${_flags} -nostdlib -nostartfiles -T ${_ep}/${_cls}.ld ${_b}-start.o ${_b}.o ${_libs} -o ${_b}.coff
        DEPENDS ${CMAKE_CURRENT_LIST_DIR}/programs/classcall.cc ${_demo}/start.S ${_ep}/${_cls}.ld VERBATIM)
      list(APPEND _ep_files ${_b}.coff)
    endforeach()
  endif()
  # C++ objects of the m68k compiler (static data only: the image is loaded, not run), with the
  # debugger of the host as the oracle of their values.
  find_program(ZQ7_E2E_M68K_GXX m68k-linux-gnu-g++ ${ZQ7_TOOL_REQUIRED})
  find_program(ZQ7_E2E_GDB NAMES gdb-multiarch gdb ${ZQ7_TOOL_REQUIRED})
  if(ZQ7_E2E_M68K_GXX AND ZQ7_E2E_GDB)
    add_custom_command(OUTPUT ${_ep}/classes.elf
      COMMAND ${ZQ7_E2E_M68K_GXX} -std=c++17 -gdwarf-2 -gstrict-dwarf -gno-as-loc-support -O0 -fno-rtti
              -fno-exceptions -c ${CMAKE_CURRENT_LIST_DIR}/programs/classes.cc -o ${_ep}/classes.o
      COMMAND ${ZQ7_E2E_M68K_GXX} -nostdlib -static -Wl,-Ttext=0x1000 -Wl,-e,_start -Wl,--build-id=none
              -o ${_ep}/classes.elf ${_ep}/classes.o
      DEPENDS ${CMAKE_CURRENT_LIST_DIR}/programs/classes.cc VERBATIM)
    list(APPEND _ep_files ${_ep}/classes.elf)
    add_custom_command(OUTPUT ${_ep}/statics.elf
      COMMAND ${ZQ7_E2E_M68K_GXX} -x c -gdwarf-2 -gstrict-dwarf -gno-as-loc-support -O0
              -c ${CMAKE_CURRENT_LIST_DIR}/programs/statics.c -o ${_ep}/statics.o
      COMMAND ${ZQ7_E2E_M68K_GXX} -nostdlib -static -Wl,-Ttext=0x1000 -Wl,-e,_start -Wl,--build-id=none
              -o ${_ep}/statics.elf ${_ep}/statics.o
      DEPENDS ${CMAKE_CURRENT_LIST_DIR}/programs/statics.c VERBATIM)
    list(APPEND _ep_files ${_ep}/statics.elf)
    target_compile_definitions(test_e2e PRIVATE ZQ7_E2E_GDB="${ZQ7_E2E_GDB}")
  endif()
  # The value printer's program: loaded only, as the H8S's COFF and as an m68k ELF with DWARF.
  set(_vp ${CMAKE_CURRENT_LIST_DIR}/programs/varprint.c)
  add_custom_command(OUTPUT ${_ep}/varprint.coff
    COMMAND ${ZQ7_E2E_GCC} -ms -g -O0 -c ${_vp} -o ${_ep}/varprint.o
    # COFF names the C function _start "__start": the entry is named so.
    COMMAND ${ZQ7_E2E_GCC} -ms -nostdlib -nostartfiles -Wl,-e,__start -T ${_ep}/h8300s.ld ${_ep}/varprint.o -o ${_ep}/varprint.coff
    DEPENDS ${_vp} ${_ep}/h8300s.ld VERBATIM)
  list(APPEND _ep_files ${_ep}/varprint.coff)
  find_program(ZQ7_E2E_M68K_GCC m68k-linux-gnu-gcc ${ZQ7_TOOL_REQUIRED})
  if(ZQ7_E2E_M68K_GCC)
    add_custom_command(OUTPUT ${_ep}/varprint.elf
      COMMAND ${ZQ7_E2E_M68K_GCC} -gdwarf-2 -gstrict-dwarf -gno-as-loc-support -O0 -nostdlib -static
              -Wl,-Ttext=0x1000 -Wl,-e,_start -Wl,--build-id=none -o ${_ep}/varprint.elf ${_vp}
      DEPENDS ${_vp} VERBATIM)
    list(APPEND _ep_files ${_ep}/varprint.elf)
    target_compile_definitions(test_e2e PRIVATE ZQ7_E2E_M68K=1)
  endif()
  # An Intel-hex image of a program placed far above its own size (the image loaders' bound).
  find_program(ZQ7_E2E_OBJCOPY h8300-hms-objcopy ${ZQ7_TOOL_REQUIRED})
  if(ZQ7_E2E_OBJCOPY)
    add_custom_command(OUTPUT ${_ep}/runctl-high.hex
      COMMAND ${ZQ7_E2E_OBJCOPY} -O ihex --change-addresses 0x200000 ${_ep}/runctl-h8300h.coff ${_ep}/runctl-high.hex
      DEPENDS ${_ep}/runctl-h8300h.coff VERBATIM)
    list(APPEND _ep_files ${_ep}/runctl-high.hex)
  endif()
  add_custom_target(e2eprog DEPENDS ${_ep_files})
  add_dependencies(test_e2e e2eprog)
  target_compile_definitions(test_e2e PRIVATE ZQ7_E2E_PROGRAMS="${_ep}")
  target_compile_definitions(test_e2e PRIVATE ZQ7_E2E_SOURCES="${CMAKE_CURRENT_LIST_DIR}/programs")
  # The Var window header tests of the views load the value printer's program.
  if(TARGET test_views)
    add_dependencies(test_views e2eprog)
    target_compile_definitions(test_views PRIVATE ZQ7_E2E_PROGRAMS="${_ep}")
  endif()
  include(${CMAKE_CURRENT_LIST_DIR}/java_programs.cmake)
  include(${CMAKE_CURRENT_LIST_DIR}/models_programs.cmake)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/loader_programs.cmake)
# The trace tests record the run-control programs on the simulator.
if(TARGET test_trace AND TARGET e2eprog)
  # The Timing tests record the timer model's pin under the models' program.
  add_dependencies(test_trace e2eprog e2eprog_models simmodel_timer)
  target_compile_definitions(test_trace PRIVATE ZQ7_E2E_PROGRAMS="${PROJECT_BINARY_DIR}/e2eprog")
endif()
# The driver libraries that a link option DLL names.
if(TARGET zq7link)
  add_dependencies(test_e2e zq7link zq7link_iss)
  target_compile_definitions(test_e2e PRIVATE ZQ7_LINK_DLLS="${PROJECT_BINARY_DIR}/linkdll")
endif()
# An ASAP2 description of the demo's variables, at the addresses the cross tools' symbol table of
# the demo program gives.
find_package(Python3 COMPONENTS Interpreter ${ZQ7_TOOL_REQUIRED})
if(ZQ7_E2E_NM AND TARGET demo AND Python3_Interpreter_FOUND)
  set(_a2l ${PROJECT_BINARY_DIR}/e2eprog/demo.a2l)
  file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/e2eprog)
  add_custom_command(OUTPUT ${_a2l}
    COMMAND sh -c "'${ZQ7_E2E_NM}' '${PROJECT_BINARY_DIR}/demo.coff' > '${PROJECT_BINARY_DIR}/e2eprog/demo.nm'"
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/programs/demo_a2l.py ${PROJECT_BINARY_DIR}/e2eprog/demo.nm ${_a2l}
    DEPENDS ${PROJECT_BINARY_DIR}/demo.coff ${CMAKE_CURRENT_LIST_DIR}/programs/demo_a2l.py VERBATIM)
  add_custom_target(demoa2l DEPENDS ${_a2l})
  add_dependencies(demoa2l demo)
  add_dependencies(test_e2e demoa2l)
  target_compile_definitions(test_e2e PRIVATE ZQ7_DEMO_A2L="${_a2l}" ZQ7_DEMO_NM="${PROJECT_BINARY_DIR}/e2eprog/demo.nm")
endif()
# The bus commands' end-to-end test runs the Jam fixtures of the command tests.
if(TARGET jam_fixtures)
  add_dependencies(test_e2e jam_fixtures)
  target_compile_definitions(test_e2e PRIVATE ZQ7_JAM_DIR="${PROJECT_BINARY_DIR}/jam")
endif()
# The remote-control client's test debugs the demo program, and compares what it reads with the
# cross tools' disassembly of it.
if(TARGET demo)
  add_dependencies(test_e2e demo)
  target_compile_definitions(test_e2e PRIVATE ZQ7_DEMO_PROGRAM="${PROJECT_BINARY_DIR}/demo.coff")
  if(ZQ7_E2E_OBJDUMP)
    set(_demo_dis ${PROJECT_BINARY_DIR}/e2eprog/demo.dis)
    file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/e2eprog)
    add_custom_command(OUTPUT ${_demo_dis}
      COMMAND sh -c "'${ZQ7_E2E_OBJDUMP}' -d '${PROJECT_BINARY_DIR}/demo.coff' > '${_demo_dis}'"
      DEPENDS ${PROJECT_BINARY_DIR}/demo.coff VERBATIM)
    add_custom_target(demodis DEPENDS ${_demo_dis})
    add_dependencies(demodis demo)
    add_dependencies(test_e2e demodis)
    target_compile_definitions(test_e2e PRIVATE ZQ7_DEMO_DISASSEMBLY="${_demo_dis}")
  endif()
endif()
