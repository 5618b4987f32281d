/*
 * Builds the command-line help as one text: the caller's message, a blank line, then the program's
 * name run straight into its switches.
 */
#include "engine/command_line.h"

void BuildUsageText(const char* message, const char* exeName, String& out) {
  // `message` and `exeName` must not point into `out`, which is emptied before they are read.
  out.Clear();
  out.Append(message);
  out.Append("\r\n\r\nUsage:\r\n");
  out.Append(exeName);
  out.Append(
      " [/a] [/b1:\"commands\"] [/b2:\"commands\"] [/b3:\"commands\"] [/d:\"dir\"]"
      " [/n:\"name\"] [/u:\"name\"] [/r:\"program\"]\r\n"
      "\r\n"
      "/a                  \tAutomatic mode.\r\n"
      "/d:\"dir\"        \tOverride installation directory.\r\n"
      "/b1:\"commands\"\tAdd commands to the end of the Pre-Installation Batch.\r\n"
      "/b2:\"commands\"\tAdd commands to the end of the Post-Installation Batch.\r\n"
      "/b3:\"commands\"\tAdd commands to the end of the Installation-Exit Batch.\r\n"
      "/n:\"name\"\tOverride product name.\r\n"
      "/u:\"name\"\tUninstall product by name.\r\n"
      "/r:\"program\"\tRun the specified program after a successful installation.");
}
