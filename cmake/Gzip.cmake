# cmake -DINPUT=FILE -DOUTPUT=FILE.gz -P Gzip.cmake
# Compresses as Debian does: the best compression, and no name or time stored, so that
# the same file always gives the same bytes.
execute_process(COMMAND gzip -9n -c "${INPUT}" OUTPUT_FILE "${OUTPUT}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE "${OUTPUT}")
  message(FATAL_ERROR "gzip failed on ${INPUT}: ${status}")
endif()
