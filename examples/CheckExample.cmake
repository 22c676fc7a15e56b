# Runs the generator into FRESH and compares the result with the kept file
# KEPT, byte for byte.
execute_process(COMMAND ${GENERATOR} ${FRESH} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "generate_example failed: ${status}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${KEPT} ${FRESH}
  RESULT_VARIABLE different)
if(different)
  message(FATAL_ERROR "${KEPT} is not what generate_example writes now; "
                      "regenerate it with: generate_example ${KEPT}")
endif()
