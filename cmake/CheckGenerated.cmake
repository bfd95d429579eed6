# cmake -DGENERATOR=<program> -DEXPECTED=<file> -P CheckGenerated.cmake
# Fails when the committed file differs from what its generator prints now.
execute_process(COMMAND ${GENERATOR} OUTPUT_VARIABLE actual RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${GENERATOR} failed: ${result}")
endif()
file(READ ${EXPECTED} expected)
if(NOT actual STREQUAL expected)
  message(FATAL_ERROR "${EXPECTED} is stale; regenerate it with ${GENERATOR}")
endif()
