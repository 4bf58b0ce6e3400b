# Fails unless GENERATOR writes a file equal, byte for byte, to EXPECTED.
# Run with -DGENERATOR=<make_stimulus> -DOUTPUT=<scratch file> -DEXPECTED=<file>.
execute_process(COMMAND ${GENERATOR} ${OUTPUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${GENERATOR} failed: ${status}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUTPUT} ${EXPECTED}
                RESULT_VARIABLE different)
if(NOT different EQUAL 0)
  message(FATAL_ERROR "${EXPECTED} differs from what ${GENERATOR} writes; "
                      "rebuild the target regenerate_stimulus")
endif()
