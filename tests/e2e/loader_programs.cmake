# The demo program of each CPU class in the object formats of other compilers, written from its
# COFF file by the load tests' fixture writers.
if(TARGET ieeefix AND TARGET ubroffix AND TARGET hpfix AND TARGET sysroffix)
  add_dependencies(test_e2e ieeefix ubroffix hpfix sysroffix)
  target_compile_definitions(test_e2e PRIVATE ZQ7_E2E_LOADERFIX="${PROJECT_BINARY_DIR}/cofffix")
endif()
