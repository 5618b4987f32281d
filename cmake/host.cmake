# Host part: portable code under the sanitizers. Configured plainly it drives
# the other parts as external projects of this same tree: the Windows part, the
# 32-bit host part (PS_HOST32: the portable libraries, their unit tests and the
# fuzz targets at the engine's width) and the tools part (PS_TOOLS: the
# optimised builder that users run).
option(PS_HOST32 "32-bit host part: portable libraries, their tests and the fuzz targets" OFF)
option(PS_TOOLS "tools part: only the programs users run, optimised, without sanitizers" OFF)
if(PS_TOOLS)
  # Not stripped: the symbol table costs about a sixth of the size and lets a
  # user's backtrace name the functions.
  set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG")
  set(CMAKE_C_FLAGS_RELEASE "-O2 -DNDEBUG")
endif()
option(PS_SANITIZE "build host code with AddressSanitizer and UBSan" ON)
if(PS_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# The fuzz targets' seeds: written in the host part by the builder, read by
# both host parts' fuzzers.
set(PS_FUZZ_SEEDS "${CMAKE_BINARY_DIR}/fuzz-seeds" CACHE PATH "the fuzz targets' seed inputs")

# Test names carry the part they belong to: host.*, host32.* or win.*.
if(PS_HOST32)
  set(PS_TEST_PREFIX host32)
else()
  set(PS_TEST_PREFIX host)
endif()
function(ps_add_test exe)
  add_test(NAME ${PS_TEST_PREFIX}.${exe} COMMAND ${exe} --gtest_brief=1)
endfunction()

if(PS_HOST32 OR PS_TOOLS)
  return()
endif()

# The engine's identity for crash reports, handed to the Windows part.
set(PS_ORGANIZATION_NAME "Parnassel" CACHE STRING "the maker's name in the crash dialog")
set(PS_SUPPORT_ADDRESS "" CACHE STRING "the e-mail address that crash reports come from")
set(PS_REPORT_FORM_URL "" CACHE STRING "the form-mail URL that crash reports are posted to")
# The engine's own client speaks plain HTTP only and never sends a report
# meant for a secure address in clear text: such an address would never work.
if(PS_REPORT_FORM_URL MATCHES "^[Hh][Tt][Tt][Pp][Ss]:")
  message(FATAL_ERROR "PS_REPORT_FORM_URL is an https: address (${PS_REPORT_FORM_URL}), but the engine sends crash "
    "reports over plain HTTP only; give an http: address of the form-mail endpoint, or none.")
endif()

include(ExternalProject)
ExternalProject_Add(win
  SOURCE_DIR "${PROJECT_SOURCE_DIR}"
  BINARY_DIR "${CMAKE_BINARY_DIR}/win"
  CMAKE_ARGS
    -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-w64-i686.cmake
    -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
    -DPS_BIN_DIR=${PS_BIN_DIR}
    -DPS_ORGANIZATION_NAME=${PS_ORGANIZATION_NAME}
    -DPS_SUPPORT_ADDRESS=${PS_SUPPORT_ADDRESS}
    -DPS_REPORT_FORM_URL=${PS_REPORT_FORM_URL}
  BUILD_ALWAYS ON
  USES_TERMINAL_BUILD ON
  INSTALL_COMMAND "")
# The Windows part's tests join this build's CTest run.
set(part_tests "subdirs(\"${CMAKE_BINARY_DIR}/win\")\n")

# The builder users run: a plain optimised build into bin/. This part's
# sanitizer build of it stays beside the tests, which use it.
if(PS_SANITIZE)
  ExternalProject_Add(tools
    SOURCE_DIR "${PROJECT_SOURCE_DIR}"
    BINARY_DIR "${CMAKE_BINARY_DIR}/tools"
    CMAKE_ARGS
      -DPS_TOOLS=ON
      -DPS_SANITIZE=OFF
      -DCMAKE_BUILD_TYPE=Release
      -DPS_BIN_DIR=${PS_BIN_DIR}
    BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target psbuild
    BUILD_ALWAYS ON
    INSTALL_COMMAND "")
endif()

# The engine is a 32-bit program: its portable readers are tested and fuzzed
# once more at that width, where a 32-bit size_t can wrap. Needs clang.
find_program(PS_CLANGXX clang++)
if(PS_CLANGXX)
  ExternalProject_Add(host32
    SOURCE_DIR "${PROJECT_SOURCE_DIR}"
    BINARY_DIR "${CMAKE_BINARY_DIR}/host32"
    CMAKE_ARGS
      -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/clang-i386.cmake
      -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
      -DPS_HOST32=ON
      -DPS_SANITIZE=ON
      -DPS_FUZZ_SEEDS=${PS_FUZZ_SEEDS}
    BUILD_ALWAYS ON
    INSTALL_COMMAND "")
  string(APPEND part_tests "subdirs(\"${CMAKE_BINARY_DIR}/host32\")\n")
else()
  message(STATUS "clang++ not found: the 32-bit host part is not built")
endif()
file(WRITE "${CMAKE_BINARY_DIR}/parts-tests.cmake" "${part_tests}")
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${CMAKE_BINARY_DIR}/parts-tests.cmake")
