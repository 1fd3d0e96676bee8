# The protocol decoder libraries the trace tests load: the example's, and two that fail.
zq7_protocol_decoder(protocol_noentry noentry ${CMAKE_CURRENT_LIST_DIR}/proto_module.c)
target_compile_definitions(protocol_noentry PRIVATE PROTO_MODULE_NO_ENTRY PROTO_MODULE_ANSWER=1)
zq7_protocol_decoder(protocol_refuses refuses ${CMAKE_CURRENT_LIST_DIR}/proto_module.c)
target_compile_definitions(protocol_refuses PRIVATE PROTO_MODULE_ANSWER=-1)
add_dependencies(test_trace protocol_edges protocol_noentry protocol_refuses)
target_compile_definitions(test_trace PRIVATE ZQ7_PROTOCOL_DIR="${PROJECT_BINARY_DIR}/protocol")
