# Fails when EXE is larger than LIMIT bytes, and says how large it is.
# tests/bench/engine_size.py tells which library a change made grow.
if(NOT EXISTS "${EXE}")
  message(FATAL_ERROR "no ${EXE}")
endif()
file(SIZE "${EXE}" size)
math(EXPR kib "${size} / 1024")
math(EXPR limit_kib "${LIMIT} / 1024")
message(STATUS "${EXE}: ${size} bytes (${kib} KiB), limit ${LIMIT} bytes (${limit_kib} KiB)")
if(size GREATER LIMIT)
  math(EXPR over "${size} - ${LIMIT}")
  message(FATAL_ERROR "${EXE} is ${over} bytes over its limit")
endif()
