"""Reads the winget manifest files psbuild wrote with a YAML parser and checks
them against the manifest schema's required fields and value forms, and
against the installer they describe. Prints what is wrong; exit 1 then."""
import hashlib
import re
import sys

import yaml

RESPONSES = {"packageInUse", "packageInUseByApplication", "installInProgress", "fileInUse", "missingDependency",
             "diskFull", "insufficientMemory", "invalidParameter", "noNetwork", "contactSupport",
             "rebootRequiredToFinish", "rebootRequiredForInstall", "rebootInitiated", "cancelledByUser",
             "alreadyInstalled", "downgrade", "blockedByPolicy", "systemNotSupported", "custom"}
REQUIRED = {
    "version": ["PackageIdentifier", "PackageVersion", "DefaultLocale", "ManifestType", "ManifestVersion"],
    "installer": ["PackageIdentifier", "PackageVersion", "Installers", "ManifestType", "ManifestVersion"],
    "defaultLocale": ["PackageIdentifier", "PackageVersion", "PackageLocale", "Publisher", "PackageName", "License",
                      "ShortDescription", "ManifestType", "ManifestVersion"],
}


def main(folder, identifier, installer, expected_codes):
    problems = []
    docs = {}
    for kind, name in [("version", identifier + ".yaml"), ("installer", identifier + ".installer.yaml"),
                       ("defaultLocale", identifier + ".locale.en-US.yaml")]:
        with open(folder + "/" + name, encoding="utf-8") as f:
            doc = yaml.safe_load(f)
        docs[kind] = doc
        for field in REQUIRED[kind]:
            if field not in doc:
                problems.append(f"{name}: {field} missing")
        if doc.get("ManifestType") != kind:
            problems.append(f"{name}: ManifestType {doc.get('ManifestType')!r}")
        if tuple(int(x) for x in str(doc.get("ManifestVersion", "0.0.0")).split(".")) < (1, 6, 0):
            problems.append(f"{name}: ManifestVersion {doc.get('ManifestVersion')!r} before 1.6.0")
        if not re.fullmatch(r"[^.\s\\/:*?\"<>|\x01-\x1f]{1,32}(\.[^.\s\\/:*?\"<>|\x01-\x1f]{1,32}){1,7}",
                            str(doc.get("PackageIdentifier"))):
            problems.append(f"{name}: PackageIdentifier {doc.get('PackageIdentifier')!r}")
    inst = docs["installer"]
    for i in inst.get("Installers", []):
        for field in ("Architecture", "InstallerUrl", "InstallerSha256"):
            if field not in i:
                problems.append(f"installer: Installers[]: {field} missing")
        if i.get("Architecture") not in ("x86", "x64", "arm", "arm64", "neutral"):
            problems.append(f"installer: Architecture {i.get('Architecture')!r}")
        with open(installer, "rb") as f:
            digest = hashlib.sha256(f.read()).hexdigest().upper()
        if str(i.get("InstallerSha256")).upper() != digest:
            problems.append(f"installer: InstallerSha256 {i.get('InstallerSha256')!r}, the file's is {digest}")
        if not re.fullmatch(r"[Hh][Tt][Tt][Pp][Ss]?://.+", str(i.get("InstallerUrl"))):
            problems.append(f"installer: InstallerUrl {i.get('InstallerUrl')!r}")
    if inst.get("InstallerType") != "exe" or inst.get("Scope") != "machine":
        problems.append(f"installer: type {inst.get('InstallerType')!r}, scope {inst.get('Scope')!r}")
    switches = inst.get("InstallerSwitches", {})
    want = {"Silent": "/a", "SilentWithProgress": "/a", "InstallLocation": '/d:"<INSTALLPATH>"',
            "Log": '/l:"<LOGPATH>"'}
    for key, value in want.items():
        if switches.get(key) != value:
            problems.append(f"installer: switch {key} {switches.get(key)!r}, not {value!r}")
    if inst.get("InstallerSuccessCodes") != [1]:
        problems.append(f"installer: InstallerSuccessCodes {inst.get('InstallerSuccessCodes')!r}")
    codes = {}
    for e in inst.get("ExpectedReturnCodes", []):
        if not isinstance(e.get("InstallerReturnCode"), int) or e.get("ReturnResponse") not in RESPONSES:
            problems.append(f"installer: expected return code {e!r}")
        codes[e.get("InstallerReturnCode")] = e.get("ReturnResponse")
    for pair in expected_codes:
        code, response = pair.split("=")
        if codes.get(int(code)) != response:
            problems.append(f"installer: code {code} answers {codes.get(int(code))!r}, not {response!r}")
    for key, value in {"ElevationRequirement": "elevationRequired"}.items():
        if inst.get(key) != value:
            problems.append(f"installer: {key} {inst.get(key)!r}")
    entries = inst.get("AppsAndFeaturesEntries", [])
    if entries != [{"DisplayName": "Tool", "Publisher": "Example Ltd", "DisplayVersion": "2.5.1",
                    "ProductCode": "Example Tool"}]:
        problems.append(f"installer: AppsAndFeaturesEntries {entries!r}")
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]))
