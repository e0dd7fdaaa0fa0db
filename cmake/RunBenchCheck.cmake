# Runs the benchmark briefly as a check; passes only on exit status 0 together
# with the closing table's summary line, which a run cut short never prints.
separate_arguments(args UNIX_COMMAND "${ARGS}")
execute_process(COMMAND ${BIN} ${args} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}")
if(err)
  message("${err}")
endif()
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${BIN} exited with ${rc}")
endif()
if(NOT out MATCHES "targets: [0-9]+ met, [0-9]+ missed, 0 not measured")
  message(FATAL_ERROR "${BIN} did not measure every figure")
endif()
