# The whole-program tests on the simulator run the interpreter tests' images.
if(TARGET h8prog)
  add_dependencies(test_sim h8prog)
  target_compile_definitions(test_sim PRIVATE ZQ7_H8PROG_DIR="${ZQ7_H8PROG_DIR}")
endif()
# The test models: a probe of the services, a mailbox over the shared resource, a library without
# the entry and one that cannot be loaded; and the examples.
set(_models ${PROJECT_BINARY_DIR}/simmodels-test)
foreach(_m probe mailbox noentry unresolved)
  zq7_sim_model(simtest_${_m} ${_m} ${_models} ${CMAKE_CURRENT_LIST_DIR}/models/${_m}.c)
  add_dependencies(test_sim simtest_${_m})
endforeach()
add_dependencies(test_sim simmodel_timer simmodel_uart)
target_compile_definitions(test_sim PRIVATE ZQ7_TEST_MODELS="${_models}" ZQ7_MODELS="${PROJECT_BINARY_DIR}/simmodels")
