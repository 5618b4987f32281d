// Test helper: a machine with a life of its own. Files of the user and of
// other programs planted in the shell folders, their bytes remembered, and
// a comparison that names every one that changed or went. A tree test also
// makes sure first that none of those folders is a link out of the Wine
// drive (a fresh prefix links Desktop, Documents and the like to the Linux
// home): deleting through such a link would take the host's files.
#pragma once
#include <windows.h>

#include <map>
#include <string>
#include <vector>

// A shell folder of the current user or of all users, as the system names
// it; empty when it has none.
std::wstring ShellFolder(int csidl);

// path -> bytes; a folder is listed with a trailing backslash and no bytes.
using Canaries = std::map<std::wstring, std::string>;

// Files (and their folders) as another owner leaves them.
void PlantCanaries(const Canaries& canaries);
// Every file and folder below `folder`, with the files' bytes.
Canaries SnapshotTree(const std::wstring& folder);
// What differs between `before` and the machine now: one line per entry
// that is gone or changed; empty when all are as they were.
std::string ChangedCanaries(const Canaries& before);

// The folders of `folders` (and their parents) that are links, one per
// line; empty when every one is a real folder of the drive.
std::string LinkedFolders(const std::vector<std::wstring>& folders);
