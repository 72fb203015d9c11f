# cmake -DINPUT=FILE -DOUTPUT=FILE.gz -P Gzip.cmake
# Compresses as Debian does: the best compression, and no name or time stored, so that
# the same file always gives the same bytes. The output's folder is made here, by the rule
# that writes into it, as not every generator makes it beforehand.
get_filename_component(_qs_output_dir "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${_qs_output_dir}")
execute_process(COMMAND gzip -9n -c "${INPUT}" OUTPUT_FILE "${OUTPUT}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE "${OUTPUT}")
  message(FATAL_ERROR "gzip failed on ${INPUT}: ${status}")
endif()
