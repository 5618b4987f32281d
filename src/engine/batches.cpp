#include "engine/batches.h"

#include "core/char_class.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IsPauseLine(const char* p, const char* end) {
  while (p < end && IsBlank(*p)) ++p;
  while (end > p && IsBlank(end[-1])) --end;
  if (p < end && *p == '@') ++p;
  // The whole rest of the line must match: "  @Pause" is a pause line, "pause >nul" is not.
  return String(p, int32_t(end - p)).EqualsI("PAUSE");
}

}  // namespace

bool IsBlankBatch(const String& commands) {
  for (int32_t i = 0; i < commands.Length(); ++i)
    if (!IsWhite(uint8_t(commands.At(i)))) return false;
  return true;
}

String JoinBatchCommands(const String& packageCommands, const String& extra) {
  String out = packageCommands;
  if (extra.IsEmpty()) return out;
  if (!out.IsEmpty() && !out.EndsWith("\r\n")) out.Append("\r\n");
  out.Append(extra);
  return out;
}

String WithoutPauseLines(const String& commands) {
  String out;
  const char* p = commands.Text();
  const char* const end = p + commands.Length();
  while (p < end) {
    const char* lineEnd = p;
    while (lineEnd < end && !IsLineEnd(uint8_t(*lineEnd))) ++lineEnd;
    const char* next = lineEnd;
    if (next < end && *next == '\r') ++next;
    if (next < end && *next == '\n') ++next;
    // A kept line is copied with its own line break, so the text is otherwise unchanged.
    if (!IsPauseLine(p, lineEnd)) out.Append(p, int32_t(next - p));
    p = next;
  }
  return out;
}

// Quiet: a batch that prints nothing leaves nothing in a captured output,
// and an interpreter that refuses the code page says so to no one.
const char kBatchCodePageLine[] = "@chcp 65001>nul\r\n";

String BatchScriptText(const String& preambleW, const String& commands) {
  String preamble;
  FromWide(preambleW.TextW(), preambleW.LengthW(), preamble, kCodePageUtf8, true);
  String raw(kBatchCodePageLine);
  raw.Append(preamble);
  raw.Append(commands);
  String out;
  for (int32_t i = 0; i < raw.Length(); ++i) {
    char c = raw.At(i);
    char next = i + 1 < raw.Length() ? raw.At(i + 1) : 0;
    if (c == '\r' && next == '\n') {
      out.Append("\r\n");
      ++i;
    } else if (c == '\n') {
      out.Append("\r\n");
      if (next == '\r') ++i;
    } else {
      out.AppendChar(c);
    }
  }
  if (!out.EndsWith("\r\n")) out.Append("\r\n");
  return out;
}

String CapturedOutputBlock(const char* captureName, const String& output) {
  String text = output;
  while (!text.IsEmpty() && IsWhite(uint8_t(text.At(text.Length() - 1)))) text.SetLength(text.Length() - 1);
  String block;
  // Only the trimmed copy decides whether there is anything to log; the block takes the untrimmed
  // output.
  if (text.IsEmpty()) return block;
  block.Append("\r\nRunning ");
  block.Append(captureName);
  block.Append("...\r\n");
  block.Append(output);
  if (!output.EndsWith("\r\n")) block.Append("\r\n");
  block.Append("\r\n");
  return block;
}
