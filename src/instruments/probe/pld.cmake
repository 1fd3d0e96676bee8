# The PLD images of the probe and the bus integrator are hardware data that this tree does not hold: the build makes
# placeholders of the images' unpacked sizes (zero bytes), gzip-compresses them and embeds the
# compressed bytes in the instruments library.
set(_pld_dir ${PROJECT_BINARY_DIR}/pld)
file(MAKE_DIRECTORY ${_pld_dir})
set(_pld_cpp ${_pld_dir}/pld_images.cpp)
add_custom_command(OUTPUT ${_pld_cpp}
  COMMAND sh -c "head -c 126002 /dev/zero | gzip -9n > '${_pld_dir}/small.gz'"
  COMMAND sh -c "head -c 246002 /dev/zero | gzip -9n > '${_pld_dir}/large.gz'"
  COMMAND sh -c "head -c 131072 /dev/zero | gzip -9n > '${_pld_dir}/integ0.gz'"
  COMMAND sh -c "head -c 131072 /dev/zero | gzip -9n > '${_pld_dir}/integ1.gz'"
  COMMAND ${CMAKE_COMMAND} -DDIR=${_pld_dir} -DOUT=${_pld_cpp}
          -P ${CMAKE_CURRENT_LIST_DIR}/pld_embed.cmake
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/pld_embed.cmake
  VERBATIM)
target_sources(zq7_instruments PRIVATE ${_pld_cpp})
