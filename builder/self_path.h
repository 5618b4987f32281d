// The running program's own file, to find the engine beside it.
#pragma once
#include <filesystem>

std::filesystem::path SelfPath(const char* argv0);
