# Host part: portable code under the sanitizers, then the Windows part.
option(PS_SANITIZE "build host code with AddressSanitizer and UBSan" ON)
if(PS_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

function(ps_add_test exe)
  add_test(NAME host.${exe} COMMAND ${exe} --gtest_brief=1)
endfunction()

include(ExternalProject)
ExternalProject_Add(win
  SOURCE_DIR "${PROJECT_SOURCE_DIR}"
  BINARY_DIR "${CMAKE_BINARY_DIR}/win"
  CMAKE_ARGS
    -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-w64-i686.cmake
    -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
    -DPS_BIN_DIR=${PS_BIN_DIR}
  BUILD_ALWAYS ON
  USES_TERMINAL_BUILD ON
  INSTALL_COMMAND "")
# The Windows part's tests join this build's CTest run.
file(WRITE "${CMAKE_BINARY_DIR}/win-tests.cmake" "subdirs(\"${CMAKE_BINARY_DIR}/win\")\n")
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${CMAKE_BINARY_DIR}/win-tests.cmake")
