# Reference code of the random assembler lines (a fixed seed, a bounded count per class), made
# with the cross assembler and linker when they are installed (the comparison skips without them).
zq7_gas_reference(asm_random ${CMAKE_CURRENT_LIST_DIR}/asm_random_gen.cc ${PROJECT_BINARY_DIR}/asm_random
                  random "the random assembler lines")
