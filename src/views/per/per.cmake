# The demo CPU's peripheral description, beside the manual in the build folder (the system
# directory of a program run from there) and installed with it.
configure_file(${CMAKE_CURRENT_LIST_DIR}/per2377.per ${PROJECT_BINARY_DIR}/per2377.per COPYONLY)
install(FILES ${PROJECT_BINARY_DIR}/per2377.per DESTINATION share/zq7)
