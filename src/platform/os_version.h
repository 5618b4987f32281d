// Which Windows this is: one snapshot of the system, taken on the first
// question, and pure answers from a snapshot (so that every Windows can be
// asked about on any machine).
#pragma once
#include "core/string.h"

// Suite-mask bits of the extended version information.
enum : uint16_t {
  kSuiteEnterprise = 1 << 1,
  kSuiteEmbedded = 1 << 6,
  kSuiteDatacenter = 1 << 7,
  kSuitePersonal = 1 << 9,
  kSuiteWeb = 1 << 10,
  kSuiteStorageServer = 1 << 13,
  kSuiteComputeCluster = 1 << 14,
};

enum : int { kPlatformWin32s = 0, kPlatform9x = 1, kPlatformNt = 2 };
enum : int { kProductWorkstation = 1 };

// Name modes: bit 1 short (no edition words), bit 0 without the service pack.
enum : int { kOsNameFull = 0, kOsNameNoServicePack = 1, kOsNameShort = 2 };

struct OsSnapshot {
  uint32_t major = 0;
  uint32_t minor = 0;
  uint32_t build = 0;
  int platform = 0;
  String servicePack;  // 8-bit, system code page; may be empty
  uint16_t suiteMask = 0;
  int productType = 0;  // kProductWorkstation, or a server kind
  uint32_t edition = 0;  // product-information number; 0 when unknown
  bool native64 = false;
  // The system metrics of these names.
  bool mediaCenter = false;
  bool tabletPc = false;
  bool starter = false;
  bool serverR2 = false;
};

// The system's snapshot, taken once per process.
const OsSnapshot& CurrentOs();
// Tests (and only tests) may stand in another Windows; nullptr returns to the
// system's own snapshot.
void OverrideCurrentOs(const OsSnapshot* snapshot);
// Reads the system afresh (CurrentOs keeps the first answer).
OsSnapshot ReadOsSnapshot();

// Exactly one bit: 2 Win32s, 4 95, 8 98, 16 Me, 32 NT 3, 64 NT 4, 128 2000,
// 256 XP, 512 Server 2003, 1024 Vista, 2048 Server 2008 (R2), 4096 7,
// 8192 8/8.1, 16384 Server 2012 (R2), 32768 10; 1 for anything else.
uint32_t OsFamilyBit(const OsSnapshot& os);

bool OsIsNt(const OsSnapshot& os);
bool OsIsNt5OrLater(const OsSnapshot& os);
bool OsIsNt6OrLater(const OsSnapshot& os);
bool OsIsServer2003OrLater(const OsSnapshot& os);
bool OsIsWindows7Workstation(const OsSnapshot& os);
bool OsIs9x(const OsSnapshot& os);
bool OsIs95Or98(const OsSnapshot& os);
bool OsIs64(const OsSnapshot& os);
bool OsIsMediaCenter(const OsSnapshot& os);
bool OsIsTabletPc(const OsSnapshot& os);
bool OsIsStarter(const OsSnapshot& os);
bool OsIsServerR2(const OsSnapshot& os);

// "64" or "32".
const char* OsBitsText(const OsSnapshot& os);
const wchar16* OsBitsTextW(const OsSnapshot& os);

// A readable name such as "Windows 7 Professional x64 Service Pack 1".
String OsName(const OsSnapshot& os, int mode);
String OsNameW(const OsSnapshot& os, int mode);

// The edition words for a product-information number (with a leading space),
// or "" for a number without a name.
const char* OsEditionName(uint32_t edition);
