# The trace modules' configuration images are hardware data that this tree does not hold: the build
# makes stand-ins of configuration rows, one text per image, gzip-compresses them and embeds the
# compressed bytes in the trace library, in the order of module_images.h.
set(_mi_dir ${PROJECT_BINARY_DIR}/module_images)
file(MAKE_DIRECTORY ${_mi_dir})
set(_mi_cpp ${_mi_dir}/module_images_data.cpp)
set(_mi_make)
foreach(_mi_name 18 18alt 19 20 21)
  list(APPEND _mi_make COMMAND sh -c "seq -f 'cfg ${_mi_name} row %04g' 0 999 | gzip -9n > '${_mi_dir}/${_mi_name}.gz'")
endforeach()
add_custom_command(OUTPUT ${_mi_cpp}
  ${_mi_make}
  COMMAND ${CMAKE_COMMAND} -DDIR=${_mi_dir} -DOUT=${_mi_cpp} -P ${CMAKE_CURRENT_LIST_DIR}/module_images_embed.cmake
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/module_images_embed.cmake
  VERBATIM)
target_sources(zq7_trace PRIVATE ${_mi_cpp})
