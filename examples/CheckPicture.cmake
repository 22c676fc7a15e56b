# Draws the memory map of blink.aof into FRESH, as the README shows it, and
# compares the result with the kept picture KEPT, byte for byte.
execute_process(COMMAND ${MARLOCK} map --svg ${FRESH} blink.aof
  WORKING_DIRECTORY ${EXAMPLES} OUTPUT_QUIET RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "marlock map failed: ${status}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${KEPT} ${FRESH}
  RESULT_VARIABLE different)
if(different)
  message(FATAL_ERROR "${KEPT} is not what marlock map draws now; redraw it in examples/ "
                      "with: marlock map --svg blink.svg blink.aof")
endif()
