# Protocol decoder libraries: host libraries the PROtocol commands load by file name, built into
# protocol/ of the build folder. The interface header is installed beside the simulation models'.
function(zq7_protocol_decoder target output source)
  add_library(${target} MODULE ${source})
  set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME ${output}
                        LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/protocol)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src/trace/protocol)
  target_compile_options(${target} PRIVATE ${ZQ7_WARNINGS} -fexceptions)
endfunction()
zq7_protocol_decoder(protocol_edges edges ${CMAKE_CURRENT_LIST_DIR}/edges.c)
install(FILES ${PROJECT_SOURCE_DIR}/src/trace/protocol/proto_api.h DESTINATION include/zq7)
