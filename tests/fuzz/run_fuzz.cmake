# Runs one fuzz target for SECONDS over the seeds in SEEDS and the inputs in
# REGRESSIONS (those that once broke it), with new inputs kept in WORK (emptied
# first). Fails when the fuzzer finds a crash.
if(NOT EXISTS "${FUZZER}")
  message(FATAL_ERROR "${FUZZER} is not built")
endif()
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/corpus" "${WORK}/artifacts")
# A target whose seeds the builder does not write yet starts from nothing.
set(corpora "${WORK}/corpus")
if(IS_DIRECTORY "${SEEDS}")
  list(APPEND corpora "${SEEDS}")
else()
  message(STATUS "no seeds in ${SEEDS}: starting from an empty corpus")
endif()
if(IS_DIRECTORY "${REGRESSIONS}")
  list(APPEND corpora "${REGRESSIONS}")
endif()
execute_process(
  COMMAND "${FUZZER}" -max_total_time=${SECONDS} -rss_limit_mb=2048 -timeout=10 -print_final_stats=1
          -artifact_prefix=${WORK}/artifacts/ ${corpora}
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${FUZZER} failed (${rc}); the input is in ${WORK}/artifacts")
endif()
