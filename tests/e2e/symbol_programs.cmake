# The program of the symbol command tests in two languages: a C unit and a C++ unit compiled by the
# m68k cross compilers with DWARF 2 and linked without a run-time library.
find_program(ZQ7_M68K_GCC m68k-linux-gnu-gcc ${ZQ7_TOOL_REQUIRED})
find_program(ZQ7_M68K_GXX m68k-linux-gnu-g++ ${ZQ7_TOOL_REQUIRED})
if(ZQ7_M68K_GCC AND ZQ7_M68K_GXX)
  set(_sp ${PROJECT_BINARY_DIR}/symprog)
  set(_src ${CMAKE_CURRENT_LIST_DIR}/programs)
  file(MAKE_DIRECTORY ${_sp})
  set(_dw -gdwarf-2 -gstrict-dwarf -gno-as-loc-support -O0)
  add_custom_command(OUTPUT ${_sp}/langmix.elf
    COMMAND ${ZQ7_M68K_GCC} ${_dw} -c ${_src}/langmix_c.c -o ${_sp}/langmix_c.o
    COMMAND ${ZQ7_M68K_GXX} ${_dw} -fno-rtti -fno-exceptions -c ${_src}/langmix_cpp.cc -o ${_sp}/langmix_cpp.o
    COMMAND ${ZQ7_M68K_GXX} -nostdlib -static -Wl,-Ttext=0x1000 -Wl,-e,_start -Wl,--build-id=none
            -o ${_sp}/langmix.elf ${_sp}/langmix_c.o ${_sp}/langmix_cpp.o
    DEPENDS ${_src}/langmix_c.c ${_src}/langmix_cpp.cc VERBATIM)
  add_custom_target(symprog DEPENDS ${_sp}/langmix.elf)
  add_dependencies(test_e2e symprog)
  target_compile_definitions(test_e2e PRIVATE ZQ7_SYMPROG_DIR="${_sp}")
endif()
