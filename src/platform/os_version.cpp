// Answers about a Windows version from its snapshot.
#include "platform/os_version.h"

namespace {

// Borrowed, not owned; null means that the real system answers.
const OsSnapshot* gOverride = nullptr;

// Every other product type, domain controllers included, is treated as a server below.
bool Workstation(const OsSnapshot& os) { return os.productType == kProductWorkstation; }
bool Suite(const OsSnapshot& os, uint16_t bit) { return (os.suiteMask & bit) != 0; }

// Indexed by the product type that GetProductInfo reports, so the empty entries must stay to keep
// later ones in place: 48 is " Professional". Each name begins with a space because OsName appends
// it directly.
const char* const kEditions[] = {
    "",
    " Ultimate",
    " Home Basic",
    " Home Premium",
    " Enterprise",
    " Home Basic N",
    " Business",
    " Server Standard",
    " Datacenter",
    " Small Business Server",
    " Enterprise",
    " Starter",
    " Datacenter (core)",
    " Server Standard (core)",
    " Enterprise (core)",
    " Enterprise for Itanium",
    " Business N",
    " Web Server",
    " Cluster Server",
    "",
    " Storage Server Express",
    " Storage Server Standard",
    " Storage Server Workgroup",
    " Storage Server Enterprise",
    " for Windows Essential Server Solutions",
    " Small Business Server Premium",
    " Home Premium N",
    " Enterprise N",
    " Ultimate N",
    " Web Server (core)",
    " Essential Business Server Management Server",
    " Essential Business Server Security Server",
    " Essential Business Server Messaging Server",
    " Server Foundation",
    "",
    " for Windows Essential Server Solutions (without Hyper-V)",
    " Server Standard (without Hyper-V)",
    " Server Datacenter (without Hyper-V)",
    " Server Enterprise (without Hyper-V)",
    " Server Datacenter (without Hyper-V) (core)",
    " Server Standard (without Hyper-V) (core)",
    " Server Enterprise (without Hyper-V) (core)",
    " Hyper-V Server",
    " Storage Server Express (core)",
    " Storage Server Standard (core)",
    " Storage Server Workgroup (core)",
    " Storage Server Enterprise (core)",
    " Starter N",
    " Professional",
    " Professional N",
    "", "", "", "", "", "",
    " MultiPoint Server",
    " MultiPoint Server (core)",
    "", "", "", "", "",
    " Small Business Server Premium (core)",
    " Cluster Server (without Hyper-V)",
};

// Each family is one bit, so a caller can test it against a mask of several; 1 stands for a
// version not known here. Some families share a bit: Server 2008 and its R2 both give 2048,
// Windows 8 and 8.1 both 8192.
uint32_t NtFamilyBit(const OsSnapshot& os) {
  uint32_t major = os.major, minor = os.minor;
  if (major <= 3) return 32;
  if (major == 4) return 64;
  if (major == 5) {
    if (minor == 0) return 128;
    if (minor == 1) return 256;
    // Version 5.2 is Server 2003, but also the 64-bit XP, which as a workstation is put with XP
    // (256).
    if (minor == 2) return Workstation(os) ? 256 : 512;
    return 1;
  }
  if (major == 6) {
    if (minor == 0) return Workstation(os) ? 1024 : 2048;
    if (minor == 1) return Workstation(os) ? 4096 : 2048;
    if (minor == 2 || minor == 3) return Workstation(os) ? 8192 : 16384;
    // Early builds of Windows 10 called themselves 6.4; they get the same bit as major version 10.
    if (minor == 4) return 32768;
    return 1;
  }
  return major == 10 ? 32768 : 1;
}

// The tests are independent, so a system with several suite bits gets several words, in this
// order.
void AppendServerSuites2003(String& s, const OsSnapshot& os) {
  if (Suite(os, kSuiteEnterprise)) s.Append(" Enterprise");
  if (Suite(os, kSuiteDatacenter)) s.Append(" Datacenter");
  if (Suite(os, kSuiteWeb)) s.Append(" Web");
  if (Suite(os, kSuiteComputeCluster)) s.Append(" Compute Cluster");
}

void AppendServerSuites2008(String& s, const OsSnapshot& os) {
  // OsName appends the edition's name afterwards; adding the suite too would give "Datacenter
  // Datacenter".
  if (os.edition != 0) return;  // the edition words say it better
  if (Suite(os, kSuiteDatacenter)) s.Append(" Datacenter");
  if (Suite(os, kSuiteEnterprise)) s.Append(" Enterprise");
}

// Continues the "Windows " that OsName has begun. With full false only the family name is added,
// without edition or suites.
void AppendNt5(String& s, const OsSnapshot& os, bool full) {
  switch (os.minor) {
    case 0:
      s.Append("2000");
      if (!full) return;
      // Here the first match wins: a server with both the enterprise and the datacenter bit is an
      // Advanced Server.
      if (Workstation(os)) s.Append(" Professional");
      else if (Suite(os, kSuiteEnterprise)) s.Append(" Advanced Server");
      else if (Suite(os, kSuiteDatacenter)) s.Append(" Datacenter Server");
      else s.Append(" Server");
      return;
    case 1:
      s.Append("XP");
      if (!full) return;
      s.Append(Suite(os, kSuitePersonal) ? " Home" : " Professional");
      if (Suite(os, kSuiteEmbedded)) s.Append(" Embedded");
      if (os.mediaCenter) s.Append(" Media Center");
      if (os.starter) s.Append(" Starter");
      if (os.tabletPc) s.Append(" Tablet PC");
      return;
    case 2:
      // The 64-bit XP shares its version with the server.
      if (Workstation(os) && os.native64) {
        s.Append(full ? "XP Professional" : "XP");
        return;
      }
      s.Append(Suite(os, kSuiteStorageServer) ? "Storage Server 2003" : "Server 2003");
      if (os.serverR2) s.Append(" R2");
      if (full) AppendServerSuites2003(s, os);
      return;
    default:
      s.AppendFormat("NT 5.%u", os.minor);
  }
}

void AppendNt6(String& s, const OsSnapshot& os, bool full) {
  bool ws = Workstation(os);
  switch (os.minor) {
    case 0:
      if (ws) {
        s.Append("Vista");
        // Only when no edition is known does the personal suite bit supply a word; otherwise
        // OsName appends the edition.
        if (full && os.edition == 0 && Suite(os, kSuitePersonal)) s.Append(" Home");
      } else {
        s.Append("Server 2008");
        if (full) AppendServerSuites2008(s, os);
      }
      return;
    case 1:
      if (ws) {
        s.Append("7");
      } else {
        s.Append("Server 2008 R2");
        if (full) AppendServerSuites2008(s, os);
      }
      return;
    // From here on no suite words are added; in full mode the edition that OsName appends is the
    // only detail.
    case 2: s.Append(ws ? "8" : "Server 2012"); return;
    case 3: s.Append(ws ? "8.1" : "Server 2012 R2"); return;
    case 4: s.Append("10 alpha"); return;
    default: s.AppendFormat("NT 6.%u", os.minor);
  }
}

}  // namespace

// The system is read once, on the first call, and kept, even if an override is already in force.
// Callers get a reference to whichever snapshot applies at that moment.
const OsSnapshot& CurrentOs() {
  static const OsSnapshot system = ReadOsSnapshot();
  return gOverride ? *gOverride : system;
}

// Only the pointer is kept, so the snapshot must outlive its use; null brings the real system
// back.
void OverrideCurrentOs(const OsSnapshot* snapshot) { gOverride = snapshot; }

// Answers exactly one bit, and 1 for any platform or version it does not know.
uint32_t OsFamilyBit(const OsSnapshot& os) {
  switch (os.platform) {
    case kPlatformWin32s:
      return 2;
    case kPlatform9x:
      if (os.major != 4) return 1;
      // Minor versions are taken as ranges: 4.0 gives 4 (Windows 95), 4.10 gives 8 (98) and 4.90
      // gives 16 (ME).
      if (os.minor < 10) return 4;
      return os.minor < 90 ? 8 : 16;
    case kPlatformNt:
      return NtFamilyBit(os);
  }
  return 1;
}

bool OsIsNt(const OsSnapshot& os) { return os.platform == kPlatformNt; }
bool OsIsNt5OrLater(const OsSnapshot& os) { return OsIsNt(os) && os.major >= 5; }
bool OsIsNt6OrLater(const OsSnapshot& os) { return OsIsNt(os) && os.major >= 6; }

// Only version 5.2 is split by product type, which keeps the 64-bit XP out. From 6.0 on
// workstations count as well, so Vista and Windows 10 answer true.
bool OsIsServer2003OrLater(const OsSnapshot& os) {
  if (!OsIsNt(os)) return false;
  if (os.major == 5 && os.minor == 2) return !Workstation(os);
  return os.major >= 6;
}

bool OsIsWindows7Workstation(const OsSnapshot& os) {
  return OsIsNt(os) && os.major == 6 && os.minor == 1 && Workstation(os);
}

bool OsIs9x(const OsSnapshot& os) { return os.platform == kPlatform9x && os.major == 4; }
// Compares exact minor versions, so Windows ME (4.90) is not included.
bool OsIs95Or98(const OsSnapshot& os) { return OsIs9x(os) && (os.minor == 0 || os.minor == 10); }
bool OsIs64(const OsSnapshot& os) { return os.native64; }
bool OsIsMediaCenter(const OsSnapshot& os) { return os.mediaCenter; }
bool OsIsTabletPc(const OsSnapshot& os) { return os.tabletPc; }
bool OsIsStarter(const OsSnapshot& os) { return os.starter; }
bool OsIsServerR2(const OsSnapshot& os) { return os.serverR2; }

const char* OsBitsText(const OsSnapshot& os) { return os.native64 ? "64" : "32"; }
const wchar16* OsBitsTextW(const OsSnapshot& os) { return os.native64 ? u"64" : u"32"; }

const char* OsEditionName(uint32_t edition) {
  // Editions beyond the table give an empty text, never null, so the result can be appended
  // without a test.
  if (edition >= sizeof(kEditions) / sizeof(kEditions[0])) return "";
  return kEditions[edition];
}

// Builds the name from left to right: family, edition, bits, service pack. Version 6.1 on a 64-bit
// workstation with edition 1 gives "Windows 7 Ultimate x64"; with kOsNameShort it is just "Windows
// 7". The service pack has its own flag, so a short name still carries it unless
// kOsNameNoServicePack is set too.
String OsName(const OsSnapshot& os, int mode) {
  bool full = (mode & kOsNameShort) == 0;
  String s("Windows ");
  if (os.platform == kPlatformWin32s) {
    s.AppendFormat("%u.%u", os.major, os.minor);
  } else if (os.platform == kPlatform9x) {
    if (os.major != 4) {
      s.AppendFormat("9x %u.%u", os.major, os.minor);
    } else if (os.minor < 10) {
      s.Append("95");
      // The comparison works because ReadOsSnapshot has already cut the 9x build number down to
      // its low word.
      if (full && os.build == 1111) s.Append(" OSR2");
    } else if (os.minor < 90) {
      s.Append("98");
      if (full && os.build == 2222) s.Append(" SE");
    } else {
      s.Append("ME");
    }
  } else if (os.major == 5) {
    AppendNt5(s, os, full);
  } else if (os.major == 6) {
    AppendNt6(s, os, full);
  } else if (os.major == 10) {
    // Build and product type are not consulted, so every system that reports major version 10 gets
    // this name.
    s.Append("10");
  } else {
    // NT, and any platform that came after it.
    s.AppendFormat("NT %u.%u", os.major, os.minor);
  }
  // Product types exist from version 6 on, so older names never look at the edition. Edition 0
  // appends nothing.
  if (full && os.major > 5) s.Append(OsEditionName(os.edition));
  if (full && os.native64) s.Append(" x64");
  if ((mode & kOsNameNoServicePack) == 0 && !os.servicePack.IsEmpty()) {
    // Some service pack texts bring their own leading space; this keeps it to one either way.
    if (os.servicePack.At(0) != ' ') s.AppendChar(' ');
    s.Append(os.servicePack);
  }
  s.Trim();
  return s;
}

String OsNameW(const OsSnapshot& os, int mode) {
  String wide;
  String name = OsName(os, mode);
  // When the code page conversion fails, the text is widened as Latin-1, so the caller still gets
  // a name.
  if (!ToWide(name.Text(), name.Length(), wide, kCodePageAnsi)) WidenLatin1(name.Text(), name.Length(), wide);
  return wide;
}
