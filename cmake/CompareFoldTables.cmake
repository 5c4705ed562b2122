# Runs the fold tables' generator and compares its output with the
# checked-in source.   cmake -DGENERATOR= -DKANJIDIC= -DOUT= -DCHECKED_IN= -P
execute_process(COMMAND ${GENERATOR} ${KANJIDIC} ${OUT} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "k738-foldgen failed (${rc})")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT} ${CHECKED_IN} RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  message(FATAL_ERROR "${CHECKED_IN} is out of date: regenerated as ${OUT}; copy it over after review")
endif()
