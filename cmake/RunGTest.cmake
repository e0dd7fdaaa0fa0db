# Runs one test binary; passes only on exit status 0 together with the
# binary's own summary line, which a run cut short never prints (a crash in
# the runtime has been seen to end a process with status 0). By default the
# binary is a GoogleTest one: the summary is its "[  PASSED  ]" line, and a
# "[  FAILED  ]" line fails the run. SUMMARY (a regular expression) and
# SUMMARY_TEXT (what its absence means) name another binary's summary.
if(NOT DEFINED SUMMARY)
  set(SUMMARY "\\[  PASSED  \\] [0-9]+ tests?\\.")
  set(SUMMARY_TEXT "printed no summary line: it did not finish")
  set(FAILURES "\\[  FAILED  \\]")
endif()
separate_arguments(args UNIX_COMMAND "${ARGS}")
execute_process(COMMAND ${BIN} ${args} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}")
if(err)
  message("${err}")
endif()
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${BIN} exited with ${rc}")
endif()
if(NOT out MATCHES "${SUMMARY}")
  message(FATAL_ERROR "${BIN} ${SUMMARY_TEXT}")
endif()
if(DEFINED FAILURES AND out MATCHES "${FAILURES}")
  message(FATAL_ERROR "${BIN} reported failures")
endif()
