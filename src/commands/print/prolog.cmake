# The PostScript prolog the print jobs copy as the head of every PostScript job, beside the manual
# in the system directory.
configure_file(${PROJECT_SOURCE_DIR}/src/commands/print/zq7pro.ps ${PROJECT_BINARY_DIR}/zq7pro.ps COPYONLY)
install(FILES ${PROJECT_BINARY_DIR}/zq7pro.ps DESTINATION share/zq7)
