# Windows part: the engine and its tests, run under Wine in a prefix of our own.
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
# Every kilobyte of the engine is downloaded by every user: optimise for size
# and let the linker drop what nothing calls.
set(CMAKE_CXX_FLAGS_RELEASE "-Os -DNDEBUG")
set(CMAKE_C_FLAGS_RELEASE "-Os -DNDEBUG")
add_compile_options(-ffunction-sections -fdata-sections)
# The engine's libraries carry link-time-optimisation code beside ordinary
# code (see ps_without_cxx_runtime). Only the engine is linked with the former;
# every other program takes the ordinary code: MinGW's linker cannot mix
# inline functions from optimisation code and ordinary objects.
add_link_options(-Wl,--gc-sections -fno-use-linker-plugin)

set(PS_WINE_STATE "${CMAKE_BINARY_DIR}/wine-state")
set(PS_WINEPREFIX "${CMAKE_BINARY_DIR}/wineprefix")
set(PS_RUN "${PROJECT_SOURCE_DIR}/scripts/wine-run.sh")
# Every Windows executable target run by CTest goes through Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR "${PS_RUN};${CMAKE_BINARY_DIR}")

# A prefix of our own, inside the build tree, created once.
set(stamp "${CMAKE_BINARY_DIR}/wineprefix.stamp")
add_custom_command(OUTPUT "${stamp}"
  COMMAND "${PROJECT_SOURCE_DIR}/scripts/wine-prefix.sh" "${CMAKE_BINARY_DIR}"
  COMMAND ${CMAKE_COMMAND} -E touch "${stamp}"
  DEPENDS "${PROJECT_SOURCE_DIR}/scripts/wine-prefix.sh"
  COMMENT "Creating the Wine prefix" VERBATIM)
add_custom_target(wine_prefix ALL DEPENDS "${stamp}")

# Fixtures: a display (our own Xvfb when there is none), then a Wine session
# bound to it. Both are stopped at the end of the run: Xvfb by its PID, Wine by
# this prefix's wineserver.
set(PS_SESSION "${PROJECT_SOURCE_DIR}/scripts/wine-session.sh")
add_test(NAME win.display.start COMMAND "${PS_SESSION}" display-start "${CMAKE_BINARY_DIR}")
add_test(NAME win.display.stop COMMAND "${PS_SESSION}" display-stop "${CMAKE_BINARY_DIR}")
add_test(NAME win.wine.start COMMAND "${PS_SESSION}" wine-start "${CMAKE_BINARY_DIR}")
add_test(NAME win.wine.stop COMMAND "${PS_SESSION}" wine-stop "${CMAKE_BINARY_DIR}")
set_tests_properties(win.display.start PROPERTIES FIXTURES_SETUP display)
set_tests_properties(win.display.stop PROPERTIES FIXTURES_CLEANUP display)
set_tests_properties(win.wine.start PROPERTIES FIXTURES_SETUP wine FIXTURES_REQUIRED display)
set_tests_properties(win.wine.stop PROPERTIES FIXTURES_CLEANUP wine FIXTURES_REQUIRED display)

function(ps_add_test exe)
  add_test(NAME win.${exe} COMMAND ${exe} --gtest_brief=1)
  set_tests_properties(win.${exe} PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 300)
endfunction()

# The engine does without C++ exceptions, RTTI, unwind tables and the compiled
# C++ library: they would cost it more than its own code (the library's mutex
# alone brings std::system_error, std::string and a thread library). Its code
# is single-threaded apart from the fatal path and the memory rules, which
# have a lock of their own, so function-local statics need no guard. The flags
# stay on the targets given; test programs and GoogleTest keep the defaults,
# and PS_RUNTIME_FREE tells a test that the code under test cannot throw.
# The objects also carry the compiler's intermediate code, from which the
# engine is optimised as a whole at link time (about 10% smaller).
set(PS_RUNTIME_FREE_FLAGS
  -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables -fno-unwind-tables -fno-threadsafe-statics
  -flto -ffat-lto-objects)
# printf and its kin come from the system's msvcrt.dll (with C99 return values
# through MinGW's thin __ms_vsnprintf), not from MinGW's own formatter, which
# would add some 25 KB of its own and of its floating-point conversions.
# libstdc++'s configuration header switches MinGW's formatter on for every C++
# file, so <stdio.h> is read first, while the choice is still ours.
list(APPEND PS_RUNTIME_FREE_FLAGS -D__USE_MINGW_ANSI_STDIO=0 "SHELL:-include stdio.h")
# Windows keeps a 32-bit thread's stack 4-byte aligned, and the engine has no
# SSE code that would want more: realigning to 16 bytes in every function
# that calls another costs it half a kilobyte. (These flags go to the
# engine's link too, where link-time optimisation makes its code.)
set(PS_ENGINE_CODE_FLAGS -mpreferred-stack-boundary=2)
# Beyond -Os: -Oz weighs size above speed everywhere but the inflater's loop
# (its file keeps -Os, see src/CMakeLists.txt); a function called once stays
# out of line where inlining it would crowd its caller's registers, and a
# switch compares instead of jumping through a table of addresses, each of
# which the loader relocates. Together about 3 KB.
list(APPEND PS_ENGINE_CODE_FLAGS -Oz -fno-inline-functions-called-once -fno-jump-tables)
list(APPEND PS_RUNTIME_FREE_FLAGS ${PS_ENGINE_CODE_FLAGS})
function(ps_without_cxx_runtime)
  foreach(t IN LISTS ARGN)
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      continue()
    endif()
    target_compile_options(${t} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:${PS_RUNTIME_FREE_FLAGS}>")
    target_compile_definitions(${t} PUBLIC PS_RUNTIME_FREE)
  endforeach()
endfunction()
