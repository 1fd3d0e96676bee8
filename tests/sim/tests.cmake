# The whole-program tests on the simulator run the interpreter tests' images.
if(TARGET h8prog)
  add_dependencies(test_sim h8prog)
  target_compile_definitions(test_sim PRIVATE ZQ7_H8PROG_DIR="${ZQ7_H8PROG_DIR}")
endif()
