# C++ names for the demangling tests and the texts the H8 binutils' c++filt gives for them; the
# current-form names come from a C++ file compiled by the H8 C++ compiler.
find_program(ZQ7_H8_CXXFILT h8300-hms-c++filt REQUIRED)
find_program(ZQ7_H8_GXX h8300-hms-g++ REQUIRED)
find_program(ZQ7_H8_NM h8300-hms-nm REQUIRED)
set(_hllfix ${PROJECT_BINARY_DIR}/hllfix)
set(_hllsrc ${CMAKE_CURRENT_LIST_DIR}/fixtures)
file(MAKE_DIRECTORY ${_hllfix})
set(_hllouts "")
foreach(_style gnu arm)
  add_custom_command(OUTPUT ${_hllfix}/names_${_style}.filt
    COMMAND sh -c "'${ZQ7_H8_CXXFILT}' -n -s ${_style} < '${_hllsrc}/names_${_style}.txt' > '${_hllfix}/names_${_style}.filt'"
    DEPENDS ${_hllsrc}/names_${_style}.txt VERBATIM)
  list(APPEND _hllouts ${_hllfix}/names_${_style}.filt)
endforeach()
add_custom_command(OUTPUT ${_hllfix}/names_v3.txt ${_hllfix}/names_v3.filt
  COMMAND ${ZQ7_H8_GXX} -mh -c ${_hllsrc}/names.cc -o ${_hllfix}/names.o
  COMMAND sh -c "'${ZQ7_H8_NM}' '${_hllfix}/names.o' | awk '{print $NF}' | grep _Z | sort -u > '${_hllfix}/names_v3.txt'"
  COMMAND sh -c "'${ZQ7_H8_CXXFILT}' < '${_hllfix}/names_v3.txt' > '${_hllfix}/names_v3.filt'"
  DEPENDS ${_hllsrc}/names.cc VERBATIM)
list(APPEND _hllouts ${_hllfix}/names_v3.filt)
add_custom_target(hllfix DEPENDS ${_hllouts})
add_dependencies(test_hll hllfix)
target_compile_definitions(test_hll PRIVATE ZQ7_HLLFIX_DIR="${_hllfix}" ZQ7_HLLSRC_DIR="${_hllsrc}")
# The target-call tests load the demo program for its language and its functions.
if(TARGET demo)
  add_dependencies(test_hll demo)
  target_compile_definitions(test_hll PRIVATE ZQ7_DEMO_PROGRAM="${PROJECT_BINARY_DIR}/demo.coff")
endif()
