# The differential-load agent that DIFFLOAD's agent-file argument takes: diffagent.bnk of the build
# folder.
zq7_h8_routine(diffagent ${CMAKE_CURRENT_LIST_DIR}/diffagent.s h8300h ZQ7_DIFF_AGENT)
