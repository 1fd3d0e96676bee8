# Simulation models: host libraries that SIM.LOAD attaches to the built-in simulator, built
# into simmodels/ of the build folder. zq7_sim_model is also used for the test models.
function(zq7_sim_model target output dir source)
  add_library(${target} MODULE ${source})
  set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME ${output} LIBRARY_OUTPUT_DIRECTORY ${dir})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src/sim)
  target_compile_options(${target} PRIVATE ${ZQ7_WARNINGS})
endfunction()
zq7_sim_model(simmodel_timer timer ${PROJECT_BINARY_DIR}/simmodels ${CMAKE_CURRENT_LIST_DIR}/timer.c)
zq7_sim_model(simmodel_uart uart ${PROJECT_BINARY_DIR}/simmodels ${CMAKE_CURRENT_LIST_DIR}/uart.c)
install(FILES ${PROJECT_SOURCE_DIR}/src/sim/simul.h DESTINATION include/zq7)
