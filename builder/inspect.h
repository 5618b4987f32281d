// What an installer holds, as text for people or JSON for scripts.
#pragma once
#include <string>

#include "installer_reader.h"

std::string InspectText(const InstallerContents& c);
std::string InspectJson(const InstallerContents& c);
