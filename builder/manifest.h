// Package-manager manifests for an installer: the three files of a winget
// manifest (version, installer, default locale), from what the installer
// itself holds, so that a package manager runs it silently, asks for its log
// and knows its exit codes.
#pragma once
#include <string>
#include <vector>

#include "bytes.h"
#include "installer_reader.h"

struct ManifestOptions {
  std::string installerUrl;  // where the package manager downloads the installer (http or https)
  std::string packageId;     // Publisher.Product; made from the installer's publisher and name when empty
  std::string license = "Proprietary";
  std::string locale = "en-US";
};

struct ManifestFile {
  std::string name;  // file name, e.g. "Publisher.Product.installer.yaml"
  std::string text;  // YAML
};

const char kWingetManifestVersion[] = "1.6.0";

// The manifest of an installer that the engine accepts. A value the manifest
// cannot carry (no version, an identifier out of form, an address that is not
// http or https) is a BuildError with a sentence.
std::vector<ManifestFile> WingetManifest(const InstallerContents& installer, const Bytes& file,
                                         const ManifestOptions& options);
