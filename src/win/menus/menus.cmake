# The default menu file "zq7.men", copied into the build directory next to the program (the
# system directory of the demo, like the manual) and installed into the program's data folder.
configure_file(${CMAKE_CURRENT_LIST_DIR}/zq7.men ${PROJECT_BINARY_DIR}/zq7.men COPYONLY)
install(FILES ${PROJECT_BINARY_DIR}/zq7.men DESTINATION share/zq7)
