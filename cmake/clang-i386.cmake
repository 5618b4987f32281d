# The 32-bit host part: Linux on 32-bit x86 with clang, the engine's width.
# A size that wraps the engine's 32-bit size_t wraps here too, where the
# sanitizers and the fuzzers see it. Not a cross build: the programs run here.
find_program(CMAKE_C_COMPILER clang REQUIRED)
find_program(CMAKE_CXX_COMPILER clang++ REQUIRED)
set(CMAKE_C_FLAGS_INIT -m32)
set(CMAKE_CXX_FLAGS_INIT -m32)
# Debian's 32-bit libraries for a 64-bit system (lib32z1-dev) live in lib32,
# which CMake does not search on Debian.
list(APPEND CMAKE_LIBRARY_PATH /usr/lib32)
