# The current (Itanium) C++ demangling comes from libiberty (Debian libiberty-dev).
find_library(ZQ7_LIBIBERTY NAMES iberty REQUIRED)
find_path(ZQ7_LIBIBERTY_INCLUDE demangle.h PATH_SUFFIXES libiberty REQUIRED)
target_include_directories(zq7_hll PRIVATE ${ZQ7_LIBIBERTY_INCLUDE})
target_link_libraries(zq7_hll PUBLIC ${ZQ7_LIBIBERTY})
