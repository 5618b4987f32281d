# The builder users run: it makes the sample product's installer with the real
# engine, verifies it and gives back exactly the sample's files. The sanitizer
# build beside the tests is what the builder's own tests use; this is the one
# in bin/, built without sanitizers and optimised, where a fault that only an
# optimised build shows would surface.
foreach(v PSBUILD ENGINE SAMPLE WORK)
  get_filename_component(${v} "${${v}}" ABSOLUTE)
endforeach()
foreach(f "${PSBUILD}" "${ENGINE}")
  if(NOT EXISTS "${f}")
    message(FATAL_ERROR "${f} is not built")
  endif()
endforeach()
file(STRINGS "${PSBUILD}" sanitized REGEX "__(asan|ubsan)_" LIMIT_COUNT 1)
if(sanitized)
  message(FATAL_ERROR "${PSBUILD} is a sanitizer build")
endif()

include("${CMAKE_CURRENT_LIST_DIR}/run_command.cmake")

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(setup "${WORK}/setup.exe")
run("${PSBUILD}" build "${SAMPLE}/hello.toml" -o "${setup}" --engine "${ENGINE}")
run("${PSBUILD}" verify "${setup}")
if(NOT out MATCHES ": OK \\(")
  message(FATAL_ERROR "verify did not report OK:\n${out}")
endif()
run("${PSBUILD}" extract "${setup}" "${WORK}/out")

file(GLOB_RECURSE expected RELATIVE "${SAMPLE}/files" "${SAMPLE}/files/*")
file(GLOB_RECURSE got RELATIVE "${WORK}/out" "${WORK}/out/*")
list(SORT expected)
list(SORT got)
if(NOT expected STREQUAL got)
  message(FATAL_ERROR "extracted files: ${got}\nexpected: ${expected}")
endif()
foreach(f IN LISTS expected)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${SAMPLE}/files/${f}" "${WORK}/out/${f}"
    RESULT_VARIABLE differ)
  if(differ)
    message(FATAL_ERROR "${f} differs after extraction")
  endif()
endforeach()
