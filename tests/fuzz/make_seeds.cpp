// Writes the fuzz targets' seed inputs, made by the builder's own writers:
// package sections, settings blocks, language tables and archives.
// Usage: make_seeds OUTPUT_DIR
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <zlib.h>

#include "archive_writer.h"
#include "common/blowfish.h"
#include "common/package_format.h"
#include "package_writer.h"
#include "pe_image.h"
#include "progress.h"
#include "settings_writer.h"
#include "../unit/builder/fixtures.h"

namespace fs = std::filesystem;

namespace {

// Binary mode matters here: a text-mode stream on Windows would turn each 0x0A byte into CR LF and
// alter the seed. Creating the directory on every call lets a caller name a new target folder
// without any setup, and an existing seed of the same name is overwritten.
void Save(const fs::path& dir, const std::string& name, const Bytes& bytes) {
  fs::create_directories(dir);
  std::ofstream out(dir / name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Builds the same project each time apart from the three build parameters, so seeds from different
// calls differ through those alone. The input files are written into scratch under fixed names, so
// a later call with the same directory writes the same contents again.
Project SmallProject(const ScratchDir& scratch, bool compress, bool blowfish, uint32_t blockSize) {
  Project p;
  p.file = scratch.path() / "seed.toml";
  p.dir = scratch.path();
  // A reference, not a copy: the flag added near the end through s still lands in the returned
  // project.
  Settings& s = p.settings;
  s.productFlags = FlagMask(kFlagMakeUninstaller) | FlagMask(kFlagMasterProduct);
  s.taskbarText = "Tool setup";
  s.productName = "Tool";
  s.publisher = "Acme";
  s.displayVersion = "1.2";
  s.licenseTexts = {Bytes{'L', 'i', 'c'}};
  s.backgroundBitmap = Bytes{'B', 'M', 1, 2};
  s.copyrightPos = 1;
  s.copyrightText = "(c) Acme";
  s.masterKeyName = "Suite";
  s.uninstallerIcon = Bytes{0, 0, 1, 0};
  s.deletions = {{"old.txt", 5, "1024", 4}};
  s.associations = {{1, ".tol", "Tool.File", "Tool file", "open", "&Open", "tool.exe", "", "tool.exe,0"}};
  // The name is UTF-8 with one two-byte character (C3 BC, a u with diaeresis). The escape ends
  // properly because the following l is not a hex digit; a letter from a to f there would be read
  // as part of it.
  s.shortcuts.push_back({"tool.exe", "T\xC3\xBCl", "", "", "", true, true, false, "", 0, false});
  s.uninstallValues = {{"HelpLink", 1, "http://acme"}};
  s.programsToClose = {{"ToolWnd", "*Tool", "Tool", 2, 3}};
  p.languages = {{"Deutsch", {"Werkzeug", "Willkommen <product>", ""}},
                 {"English", {"Tool", "Welcome\nto <PRODUCT> in <os>", "x"}}};
  // These three arrays are read in parallel by index, so a new file needs an entry in each and a
  // higher loop bound. The contents are 300, 3 and 0 bytes long: the first is larger than the
  // block size of 128 that main passes for uncompressed builds, but smaller than 4096.
  const char* names[] = {"tool.exe", "setup.msi", "empty.txt"};
  const uint32_t kinds[] = {0, kFileMsiPackage, 1};
  const std::string contents[] = {std::string(300, 'T'), "MSI", ""};
  for (int i = 0; i < 3; ++i) {
    FileEntry f;
    f.source = scratch.Write(names[i], contents[i]);
    f.name = names[i];
    f.kind = kinds[i];
    f.flags = i == 0 ? 1 : 0;
    f.icon = "tool.ico";
    // Fixed times one second apart keep the clock out of the seeds.
    f.date = FileDate::FromUnix(1600000000 + i);
    f.origin = "seed";
    p.files.push_back(f);
  }
  p.build.compress = compress;
  p.build.blowfish = blowfish;
  p.build.blockSize = blockSize;
  // The choice is held twice, in the build options and in these product flags, and the two have to
  // agree. The second flag word sits on the project itself, not in its settings.
  if (compress) s.productFlags |= FlagMask(kFlagCompressedBlocks);
  if (blowfish) p.productFlags2 |= uint32_t(FlagMask(kFlags2Enciphered));
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds OUTPUT_DIR\n");
    return 2;
  }
  fs::path out = argv[1];
  ScratchDir scratch;
  Progress quiet(false);
  int n = 0;
  for (bool compress : {false, true}) {
    for (bool blowfish : {false, true}) {
      std::string tag = std::to_string(n++);
      Project p = SmallProject(scratch, compress, blowfish, compress ? 4096 : 128);
      Bytes settings = WriteSettings(p);
      if (!compress && !blowfish) Save(out / "settings", "seed_" + tag, settings);
      if (blowfish) {
        ByteWriter w;
        WriteLanguageTable(w, p.languages);
        Save(out / "language", "seed_" + tag, w.bytes());
      }

      Bytes built = BuildInstaller(p, TinyEngine(4, true), "engine.exe", quiet).Installer();
      std::optional<PeLayout> pe = ParsePe(built, nullptr);
      const PeSection* section = pe ? pe->Find(kPackageSectionName) : nullptr;
      if (!section) {
        std::fprintf(stderr, "make_seeds: the built installer has no package section\n");
        return 1;
      }
      auto begin = built.begin() + long(section->rawPointer);
      Save(out / "header", "seed_" + tag, Bytes(begin, begin + long(section->rawSize)));
      // Whole installers for the section walk and for verify and inspect.
      Save(out / "engine_image", "seed_" + tag, built);
      Save(out / "installer", "seed_" + tag, built);

      // The archive target's input: flags, key, the file count and sizes,
      // then the archive as the builder writes it.
      uint8_t key[8] = {1, 2, 3, 4, 5, 6, 7, 8};
      BlowfishState cipher;
      BlowfishSetKey(cipher, key, 8);
      Archive archive = WriteArchive(p, blowfish ? &cipher : nullptr, quiet);
      ByteWriter w;
      w.U8(uint8_t((compress ? 1 : 0) | (blowfish ? 2 : 0)));
      w.Raw(key, 8);
      w.U8(uint8_t(archive.fileSizes.size()));
      for (uint32_t size : archive.fileSizes) w.U32(size);
      w.Raw(archive.Joined());
      Save(out / "archive", "seed_" + tag, w.bytes());
    }
  }
  // zlib streams for the inflater: stored, fixed and dynamic blocks.
  const std::string text = "Line 1 of the read-me.\r\nLine 2 of the read-me.\r\naaaaaaaaaaaaaaaaaaaaaaaa";
  const struct {
    int level, strategy;
  } deflations[] = {{0, Z_DEFAULT_STRATEGY}, {9, Z_FIXED}, {9, Z_DEFAULT_STRATEGY}, {1, Z_HUFFMAN_ONLY}};
  for (size_t i = 0; i < sizeof deflations / sizeof *deflations; ++i) {
    z_stream z = {};
    deflateInit2(&z, deflations[i].level, Z_DEFLATED, 15, 8, deflations[i].strategy);
    Bytes packed(deflateBound(&z, uLong(text.size())));
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = uInt(text.size());
    z.next_out = packed.data();
    z.avail_out = uInt(packed.size());
    deflate(&z, Z_FINISH);
    packed.resize(z.total_out);
    deflateEnd(&z);
    Save(out / "inflate", "seed_" + std::to_string(i), packed);
  }
  // Uninstall.DAT with every section.
  const std::string data =
      "~C:\\App\r\nC:\\App\\app.exe\r\n!\\HKLM\\Software\\App\\Dir\r\n\r\n\r\n[Strings]\r\n~10\r\nTwo\r\nlines\r\n"
      "~999\r\nRemoving App\r\n\r\n\r\n[AutoClose]\r\nW,\"a, \"\"b\"\"\",App,2\r\n\r\n\r\n[Associations]\r\n"
      ".app~!~App.Document~!~open\r\n\r\n\r\n[Firewall]\r\n8080;App;1;0\r\n\r\n\r\n[INF]\r\nC:\\d.inf\r\n"
      "\r\n\r\n[MSI]\r\n\"C:\\x.msi\",3\r\n\r\n\r\n[Registry]\r\n\\HKLM\\Cpls\\x\r\n\r\n\r\n[Registry2]\r\n"
      "HKCU,Software\\App\r\n\r\n\r\n[ConditionalDelete]\r\n\"C:\\a, b.txt\",2,2020/1/01 0:00:00,8\r\n";
  Save(out / "uninstall_data", "seed_0", Bytes(data.begin(), data.end()));
  // The HTTP client's answers: a mode byte (see fuzz_http_response.cpp), then
  // one answer of each framing.
  const char* answers[] = {
      "\x04HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Type: text/plain; charset=\"utf-8\"\r\n\r\nhello",
      "\x0aHTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n3;x=y\r\nabc\r\n0\r\n\r\n",
      "\x12HTTP/1.0 404 Not Found\r\nServer: x\r\n\r\nuntil the end",
      "\x01HTTP/1.1 302 Found\r\nLocation: /next\r\n\r\n",
  };
  for (size_t i = 0; i < sizeof answers / sizeof *answers; ++i) {
    const std::string a = answers[i];
    Save(out / "http_response", "seed_" + std::to_string(i), Bytes(a.begin(), a.end()));
  }
  // Registry text in the forms the builder writes (quoted fields, doubled
  // quotes, a line break inside quotes) and some it does not.
  const std::string registry =
      "\\HKCU\\Software\\Acme\r\n\\HKAU\\Software\\Acme\\Tool\r\n"
      "\\HKLM\\Software\\Acme,Path,1,%InstallDir%\\bin,1,0\r\n"
      "\\HKCU\\Software\\Acme,\"a, \"\"b\"\"\",2,\" two\r\nlines \",1,1\r\n"
      "\\HKCU\\Software\\Acme,Bin,3,0A 0b ff,1,0\r\n\\HKCU\\Software\\Acme,N,4,-1,0,0\r\n"
      "\\HKCU\\Software\\Acme,Q,11,4294967296,1,\r\nfive,fields,1,x,1\r\n";
  Save(out / "registry_lines", "seed_0", Bytes(registry.begin(), registry.end()));

  // Texts of the engine's other readers, each as its target takes it.
  auto texts = [&](const char* target, const std::vector<std::string>& seeds) {
    for (size_t i = 0; i < seeds.size(); ++i) Save(out / target, "seed_" + std::to_string(i), Bytes(seeds[i].begin(), seeds[i].end()));
  };
  auto wide = [](const std::string& ascii) {
    Bytes b;
    for (char c : ascii) b.insert(b.end(), {uint8_t(c), 0});
    return b;
  };
  texts("shared_files", {"\"C:\\Program Files\\Common Files\\Acme\\a.dll\" \"C:\\Windows\\System32\\b.ocx^\" ",
                        "\"C:\\x.tlb\xA9\" \"C:\\y.dll \" \"C:\\x.tlb\xA9\" \"unclosed"});
  texts("command_line", {"/a /d:\"C:\\My Tools\\Tool\" /n:\"Tool\"", "/u:\"Tool\" /min",
                        "/b1:\"echo \"\"x\"\"\" /b2:\"y\" /b3:z /r:\"app.exe\" /a /a"});
  texts("variables", {"%InstallDir%\\bin;%PRODUCTNAME%;%Temp%\\%Undefined%\nC:\\Tool\nTool\n|C:\\\xCE\xA9\n%WinDir%",
                     "%SharedDir%%%%UninstallDir%\n\n"});
  texts("batches", {std::string("@echo off\r\npause\r\ncopy a b\r\n") + '\0' + "echo extra" + '\0' + "output line\r\n",
                   std::string("PAUSE\nrem x\n") + '\0' + '\0' + "\xff\xfe"});
  Bytes renames = wide(std::string("\\??\\C:\\t\\a.tmp") + '\0' + "!\\??\\C:\\Tool\\a.dll" + '\0' +
                       "\\??\\C:\\old.txt" + '\0' + '\0' + '\0');
  Save(out / "pending_renames", "seed_0", renames);
  Bytes path(1, uint8_t(8));
  Bytes pathText = wide("C:\\ToolC:\\Windows;C:\\Tool;C:\\Bin;");
  path.insert(path.end(), pathText.begin(), pathText.end());
  Save(out / "system_path", "seed_0", path);
  texts("uninstall_values", {"\"Sans (TrueType)\" \"sans.ttf\" \"Mono\" \"..\\mono.ttf\" ", " 0x1F2E3D", "-12.5e3", "#102030"});
  texts("url", {"http://127.0.0.1:8080/notify?x=1\nHTTP/1.1 302 Found\r\nLocation: http://127.0.0.1/next\r\n\r\n",
               "127.0.0.1/a\nHTTP/1.1 301 Moved\r\nLocation: /b\r\nContent-Length: 0\r\n\r\n",
               "https://127.0.0.1/secure\nHTTP/1.1 200 OK\r\n\r\n"});
  texts("project_file",
       {"[product]\nname = \"Tool\"\npublisher = \"Acme\"\nversion = \"1.2\"\nflags = [\"uninstaller\", \"grant-shared-rights\"]\n"
        "start_menu_group = \"Acme\\\\Tool\"\n[[files]]\nsource = \"a.txt\"\nname = \"bin\\\\a.txt\"\n"
        "[[shortcut]]\ntarget = \"%InstallDir%\\\\a.txt\"\nname = \"A\"\nstart_menu = true\n"
        "[[registry]]\nkey = '\\HKCU\\Software\\Acme'\nvalue = \"n\"\ntype = \"dword\"\ndata = \"1\"\n",
        "# \xC3\xBC comment\n[product]\nname = \"T\xC3\xBC\"\n[[language]]\nname = \"Deutsch\"\n[language.messages]\n"
        "greeting = \"\"\"Willkommen\\\n  bei <product>\"\"\"\n"});
  Save(out / "pe_reader", "seed_0", TinyEngine(4, true, "1.2.3.4"));
  Save(out / "pe_reader", "seed_1", TinyEngine(3, false));
  return 0;
}
