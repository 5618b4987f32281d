#include "manifest.h"

#include "build_error.h"
#include "common/exit_codes.h"
#include "common/package_format.h"
#include "sha256.h"
#include "text_encoding.h"

namespace {

// Every text value in single quotes, where YAML reads nothing into it.
std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}

bool IdCharacter(char c) {
  return static_cast<unsigned char>(c) > 0x1F && std::string(". \t\\/:*?\"<>|").find(c) == std::string::npos;
}

// The package manager's form: 2 to 8 parts of 1 to 32 characters, split by dots.
bool ValidPackageId(const std::string& id) {
  size_t parts = 0;
  for (size_t start = 0; start <= id.size(); ++parts) {
    size_t end = id.find('.', start);
    if (end == std::string::npos) end = id.size();
    const size_t length = end - start;
    if (length < 1 || length > 32) return false;
    for (size_t i = start; i < end; ++i)
      if (!IdCharacter(id[i])) return false;
    start = end + 1;
  }
  return parts >= 2 && parts <= 8;
}

std::string IdPart(const std::string& text) {
  std::string out;
  for (char c : text)
    if (IdCharacter(c) && out.size() < 32) out += c;
  return out;
}

std::string Header(const char* type, const std::string& id, const std::string& version) {
  return std::string("# yaml-language-server: $schema=https://aka.ms/winget-manifest.") + type + "." +
         kWingetManifestVersion + ".schema.json\n" + "PackageIdentifier: " + Quoted(id) + "\n" +
         "PackageVersion: " + Quoted(version) + "\n";
}

std::string Footer(const char* type) {
  return std::string("ManifestType: ") + type + "\nManifestVersion: " + kWingetManifestVersion + "\n";
}

}  // namespace

std::vector<ManifestFile> WingetManifest(const InstallerContents& installer, const Bytes& file,
                                         const ManifestOptions& options) {
  const Settings& s = installer.settings;
  const std::string name = Cp1252ToUtf8(s.productName);
  const std::string publisher = Cp1252ToUtf8(s.publisher);
  const std::string version = Cp1252ToUtf8(s.displayVersion);
  if (version.empty())
    throw BuildError("the installer has no product version; a manifest needs one: set product.version");
  if (publisher.empty()) throw BuildError("the installer has no publisher; a manifest needs one: set product.publisher");
  const std::string id = options.packageId.empty() ? IdPart(publisher) + "." + IdPart(name) : options.packageId;
  if (!ValidPackageId(id))
    throw BuildError("\"" + id + "\" is not a package identifier: give --id as Publisher.Product (2 to 8 parts of 1 "
                     "to 32 characters, without blanks or any of \\/:*?\"<>|)");
  const std::string& url = options.installerUrl;
  if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0)
    throw BuildError("--url \"" + url + "\" is not an http:// or https:// address of the installer");

  std::string defaults = Header("defaultLocale", id, version) + "PackageLocale: " + Quoted(options.locale) + "\n" +
                         "Publisher: " + Quoted(publisher) + "\n" + "PackageName: " + Quoted(name) + "\n" +
                         "License: " + Quoted(options.license) + "\n" + "ShortDescription: " +
                         Quoted(s.productDescription.empty() ? name : Cp1252ToUtf8(s.productDescription)) + "\n" +
                         Footer("defaultLocale");

  std::string inst = Header("installer", id, version);
  inst += "InstallerType: exe\nScope: machine\n";
  inst += "InstallModes:\n- interactive\n- silent\n- silentWithProgress\n";
  inst += "InstallerSwitches:\n  Silent: '/a'\n  SilentWithProgress: '/a'\n"
          "  InstallLocation: '/d:\"<INSTALLPATH>\"'\n  Log: '/l:\"<LOGPATH>\"'\n";
  // 0 is a success anyway; 1 is what a completed installation ends with.
  inst += "InstallerSuccessCodes:\n- " + std::to_string(kExitInstalled) + "\n";
  inst += "ExpectedReturnCodes:\n";
  for (const ExitCodeMeaning& e : kFailureExitCodes)
    inst += "- InstallerReturnCode: " + std::to_string(e.code) + "\n  ReturnResponse: " + e.response + "\n";
  // The engine asks for the highest rights the user has; a package that
  // refuses to run without administrator rights needs them given.
  inst += std::string("ElevationRequirement: ") + (s.adminRequirement == 1 ? "elevationRequired" : "elevatesSelf") +
          "\n";
  if (s.productFlags & (uint64_t(1) << kFlagMakeUninstaller)) {
    const std::string key = s.uninstallKeyName.empty() ? name : Cp1252ToUtf8(s.uninstallKeyName);
    inst += "AppsAndFeaturesEntries:\n- DisplayName: " + Quoted(name) + "\n  Publisher: " + Quoted(publisher) +
            "\n  DisplayVersion: " + Quoted(version) + "\n  ProductCode: " + Quoted(key) + "\n";
  }
  inst += std::string("Installers:\n- Architecture: ") + (s.bitness == 1 ? "x64" : "x86") + "\n  InstallerUrl: " +
          Quoted(url) + "\n  InstallerSha256: " + Sha256Hex(file) + "\n";
  inst += Footer("installer");

  std::string versionFile = Header("version", id, version) + "DefaultLocale: " + Quoted(options.locale) + "\n" +
                            Footer("version");
  return {{id + ".yaml", versionFile},
          {id + ".installer.yaml", inst},
          {id + ".locale." + options.locale + ".yaml", defaults}};
}
