# The generator's built-in PLD image is hardware data that this tree does not hold: the build packs
# a placeholder of the image's unpacked length (zero bytes) into the program's packed record and
# embeds it in the instruments library.
set(_stg_dir ${CMAKE_CURRENT_LIST_DIR})
add_executable(zq7_stg_pld_pack ${_stg_dir}/pld_pack.cc ${PROJECT_SOURCE_DIR}/src/core/files/packed_coder.cpp)
target_include_directories(zq7_stg_pld_pack PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_compile_options(zq7_stg_pld_pack PRIVATE ${ZQ7_WARNINGS})
set(_stg_cpp ${PROJECT_BINARY_DIR}/pld/stg_pld_image.cpp)
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/pld)
add_custom_command(OUTPUT ${_stg_cpp}
  COMMAND zq7_stg_pld_pack 59215 ${_stg_cpp}
  DEPENDS zq7_stg_pld_pack
  VERBATIM)
target_sources(zq7_instruments PRIVATE ${_stg_cpp})
