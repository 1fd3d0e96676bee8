# The online manual "man.zq7", built from the sources kept in the repository (the message texts
# and the topics, one file per group in topics/) by a small generator of ours, into the build
# directory next to the program, and installed into the program's data folder prefix/share/zq7
# (where an installed program without a system directory looks for it).
set(ZQ7_HELP_DIR ${CMAKE_CURRENT_LIST_DIR})
add_executable(zq7_helpgen ${ZQ7_HELP_DIR}/helpgen.cc ${ZQ7_HELP_DIR}/help_build.cpp
                           ${ZQ7_HELP_DIR}/help_topics.cpp ${ZQ7_HELP_DIR}/help_key.cpp)
target_include_directories(zq7_helpgen PRIVATE ${ZQ7_HELP_DIR}/../..)
target_compile_options(zq7_helpgen PRIVATE ${ZQ7_WARNINGS})
file(GLOB ZQ7_HELP_TOPICS CONFIGURE_DEPENDS ${ZQ7_HELP_DIR}/topics/*.txt)
list(SORT ZQ7_HELP_TOPICS)
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/man.zq7
  COMMAND zq7_helpgen ${PROJECT_BINARY_DIR}/man.zq7 ${ZQ7_HELP_DIR}/messages.txt ${ZQ7_HELP_TOPICS}
  DEPENDS zq7_helpgen ${ZQ7_HELP_DIR}/messages.txt ${ZQ7_HELP_TOPICS}
  COMMENT "Building the online manual man.zq7"
  VERBATIM)
add_custom_target(zq7_manual ALL DEPENDS ${PROJECT_BINARY_DIR}/man.zq7)
if(TARGET zq7)
  add_dependencies(zq7 zq7_manual)
endif()
install(FILES ${PROJECT_BINARY_DIR}/man.zq7 DESTINATION share/zq7)
