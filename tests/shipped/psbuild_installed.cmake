# cmake --install into a fresh prefix, then the installed psbuild builds the
# sample without --engine: it finds the engine in the prefix's share folder.
foreach(v BUILD SAMPLE WORK)
  get_filename_component(${v} "${${v}}" ABSOLUTE)
endforeach()
file(REMOVE_RECURSE "${WORK}")
set(prefix "${WORK}/prefix")

include("${CMAKE_CURRENT_LIST_DIR}/run_command.cmake")

run("${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${prefix}")
foreach(f bin/psbuild share/parnassel-setup/engine.exe)
  if(NOT EXISTS "${prefix}/${f}")
    message(FATAL_ERROR "cmake --install did not put ${f} into the prefix")
  endif()
endforeach()
file(STRINGS "${prefix}/bin/psbuild" sanitized REGEX "__(asan|ubsan)_" LIMIT_COUNT 1)
if(sanitized)
  message(FATAL_ERROR "the installed psbuild is a sanitizer build")
endif()
# Nothing beside the installed psbuild names an engine: it must come from share/.
run("${prefix}/bin/psbuild" build "${SAMPLE}/hello.toml" -o "${WORK}/setup.exe")
run("${prefix}/bin/psbuild" verify "${WORK}/setup.exe")
if(NOT out MATCHES ": OK \\(")
  message(FATAL_ERROR "verify did not report OK:\n${out}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${prefix}/share/parnassel-setup/engine.exe" "${ENGINE}"
  RESULT_VARIABLE differ)
if(differ)
  message(FATAL_ERROR "the installed engine is not the built one")
endif()
