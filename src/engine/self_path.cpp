/*
 * Takes the program's path from the first part of the command line, quoted or not, and falls back
 * to the module file name when the line is blank.
 */
#include "core/path.h"
#include "engine/open_package.h"

String SelfPathFromCommandLine(const char* commandLine, const char* moduleFileName) {
  String line(commandLine ? commandLine : "");
  line.Trim();
  if (line.IsEmpty()) return String(moduleFileName);
  String path;
  if (line.At(0) == '"') {
    int32_t close = line.Find("\"", 1);
    // An unclosed quote takes the rest: "a b has length 4, so 3 characters follow the quote.
    path.Assign(line.Data() + 1, (close < 0 ? line.Length() : close) - 1);
  } else {
    int32_t space = line.Find(" ");
    path.Assign(line.Data(), space < 0 ? line.Length() : space);
  }
  if (ExtensionPart(path.Text()).IsEmpty()) path.Append(".EXE");
  return path;
}
