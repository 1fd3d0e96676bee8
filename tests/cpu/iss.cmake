# The interpreter's whole-program tests: small C programs built for each H8 class with the cross
# tools into flat binary images (code at 0x100), which test_cpu and bench_iss run.
# (tests.cmake finds the cross tools.)
set(ZQ7_H8PROG_DIR ${PROJECT_BINARY_DIR}/h8prog)

if(ZQ7_H8_GCC AND ZQ7_H8_OBJCOPY)
  set(_iss_src ${CMAKE_CURRENT_LIST_DIR}/programs)
  set(_iss_images "")
  file(MAKE_DIRECTORY ${ZQ7_H8PROG_DIR})
  foreach(_cls h8300 h8300h h8300s)
    if(_cls STREQUAL "h8300h")
      set(_flags -mh)
    elseif(_cls STREQUAL "h8300s")
      set(_flags -ms)
    else()
      set(_flags "")
    endif()
    set(_out ${ZQ7_H8PROG_DIR})
    # The linker script names the class's output architecture, then takes the common layout.
    file(WRITE ${_out}/${_cls}.ld.new "OUTPUT_ARCH(${_cls})\nINCLUDE ${_iss_src}/h8.ld\n")
    file(COPY_FILE ${_out}/${_cls}.ld.new ${_out}/${_cls}.ld ONLY_IF_DIFFERENT)
    add_custom_command(OUTPUT ${_out}/start-${_cls}.o
      COMMAND ${ZQ7_H8_GCC} ${_flags} -c ${_iss_src}/start.S -o ${_out}/start-${_cls}.o
      DEPENDS ${_iss_src}/start.S VERBATIM)
    add_custom_command(OUTPUT ${_out}/support-${_cls}.o
      COMMAND ${ZQ7_H8_GCC} ${_flags} -O2 -c ${_iss_src}/support.c -o ${_out}/support-${_cls}.o
      DEPENDS ${_iss_src}/support.c ${_iss_src}/prog.h VERBATIM)
    foreach(_prog arith bits structs bench)
      set(_base ${_out}/${_prog}-${_cls})
      add_custom_command(OUTPUT ${_base}.bin
        COMMAND ${ZQ7_H8_GCC} ${_flags} -O2 -c ${_iss_src}/${_prog}.c -o ${_base}.o
        COMMAND ${ZQ7_H8_GCC} ${_flags} -nostdlib -nostartfiles -T ${_out}/${_cls}.ld
                ${_out}/start-${_cls}.o ${_base}.o ${_out}/support-${_cls}.o -o ${_base}.coff
        COMMAND ${ZQ7_H8_OBJCOPY} -O binary ${_base}.coff ${_base}.bin
        DEPENDS ${_iss_src}/${_prog}.c ${_iss_src}/prog.h ${_iss_src}/crc.h ${_iss_src}/h8.ld ${_out}/${_cls}.ld
                ${_out}/start-${_cls}.o ${_out}/support-${_cls}.o
        VERBATIM)
      list(APPEND _iss_images ${_base}.bin)
    endforeach()
  endforeach()
  add_custom_target(h8prog DEPENDS ${_iss_images})
  add_dependencies(test_cpu h8prog)
  target_compile_definitions(test_cpu PRIVATE ZQ7_H8PROG_DIR="${ZQ7_H8PROG_DIR}")

  # The benchmarks are made later (bench/); give them the images once every target exists. The
  # trace benchmark also marks the functions from the listing.
  function(_zq7_iss_bench_images)
    foreach(_bench bench_iss bench_sim bench_trace)
      if(TARGET ${_bench})
        add_dependencies(${_bench} h8prog)
      endif()
    endforeach()
    if(TARGET bench_trace AND TARGET h8prog_srec)
      add_dependencies(bench_trace h8prog_srec)
    endif()
  endfunction()
  cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL _zq7_iss_bench_images)
endif()
