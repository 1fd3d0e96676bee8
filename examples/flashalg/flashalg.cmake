# The flash routine that FLASH.TARGET's file argument takes: flashalg.bnk of the build folder.
zq7_h8_routine(flashalg ${CMAKE_CURRENT_LIST_DIR}/flashalg.s h8300s ZQ7_FLASH_ALG)
