#include "canaries.h"

#include <shlobj.h>

#include "test_files.h"

std::wstring ShellFolder(int csidl) {
  wchar_t path[MAX_PATH] = {};
  if (!SHGetSpecialFolderPathW(nullptr, path, csidl, TRUE)) return L"";
  return path;
}

namespace {

void MakeFolders(const std::wstring& folder) {
  for (size_t at = folder.find(L'\\', 3); at != std::wstring::npos; at = folder.find(L'\\', at + 1))
    CreateDirectoryW(folder.substr(0, at).c_str(), nullptr);
  CreateDirectoryW(folder.c_str(), nullptr);
}

bool IsFolderEntry(const std::wstring& path) { return !path.empty() && path.back() == L'\\'; }

void AddTree(const std::wstring& folder, Canaries& out) {
  out[folder + L"\\"] = "";
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = data.cFileName, path = folder + L"\\" + name;
    if (name == L"." || name == L"..") continue;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
      AddTree(path, out);
    else
      out[path] = LoadBytes(path);
  } while (FindNextFileW(find, &data));
  FindClose(find);
}

}  // namespace

void PlantCanaries(const Canaries& canaries) {
  for (const auto& c : canaries) {
    if (IsFolderEntry(c.first)) {
      MakeFolders(c.first.substr(0, c.first.size() - 1));
      continue;
    }
    MakeFolders(c.first.substr(0, c.first.rfind(L'\\')));
    // Another owner's files are often read-only or hidden, as desktop.ini is.
    SetFileAttributesW(c.first.c_str(), FILE_ATTRIBUTE_NORMAL);
    PutText(c.first, c.second);
  }
}

Canaries SnapshotTree(const std::wstring& folder) {
  Canaries out;
  if (GetFileAttributesW(folder.c_str()) != INVALID_FILE_ATTRIBUTES) AddTree(folder, out);
  return out;
}

std::string ChangedCanaries(const Canaries& before) {
  std::string out;
  for (const auto& c : before) {
    const std::wstring& path = c.first;
    if (IsFolderEntry(path)) {
      DWORD attributes = GetFileAttributesW(path.substr(0, path.size() - 1).c_str());
      if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        out += "folder gone: " + Ansi(path) + "\n";
    } else if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
      out += "file gone: " + Ansi(path) + "\n";
    } else if (LoadBytes(path) != c.second) {
      out += "file changed: " + Ansi(path) + "\n";
    }
  }
  return out;
}

std::string LinkedFolders(const std::vector<std::wstring>& folders) {
  std::string out;
  for (const std::wstring& folder : folders) {
    for (std::wstring f = folder; f.size() > 3; f = f.substr(0, f.rfind(L'\\'))) {
      DWORD attributes = GetFileAttributesW(f.c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        out += Ansi(f) + "\n";
        break;
      }
    }
  }
  return out;
}
