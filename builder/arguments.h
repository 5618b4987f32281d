// The command line as UTF-8 texts, whatever the system's code page.
#pragma once
#include <string>
#include <vector>

std::vector<std::string> Utf8Arguments(int argc, char** argv);
