#include "engine/shared_files.h"

#include "core/path.h"

Vector<String> SplitSharedFiles(const String& text) {
  Vector<String> entries;
  // Paths hold no double quotes, so each pair of them encloses one entry,
  // whatever stands between the pairs; an unclosed last quote ends the list.
  for (int32_t open = text.Find("\""); open >= 0;) {
    int32_t close = text.Find("\"", open + 1);
    if (close < 0) break;
    if (close > open + 1) entries.Append(String(text.Text() + open + 1, close - open - 1));
    open = text.Find("\"", close + 1);
  }
  return entries;
}

bool AddSharedFile(String& list, const String& entry) {
  String quoted("\"");
  quoted.Append(entry);
  quoted.AppendChar('"');
  if (list.Find(quoted.Text(), 0, kFindIgnoreCase, quoted.Length()) >= 0) return false;
  if (!list.IsEmpty()) list.AppendChar(';');
  list.Append(quoted);
  return true;
}

char SplitSharedMarker(const String& entry, String& path) {
  char last = entry.At(entry.Length() - 1);
  bool marked = last == kSharedMarkerKeep || last == kSharedMarkerComServer || last == kSharedMarkerTypeLibrary;
  path.Assign(entry.Text(), marked ? entry.Length() - 1 : entry.Length());
  return marked ? last : 0;
}

bool NextQuoted(const String& text, int32_t& at, String& quoted) {
  int32_t open = text.Find("\"", at);
  int32_t close = open < 0 ? -1 : text.Find("\"", open + 1);
  if (close < 0) return false;
  quoted.Assign(text.Data() + open + 1, close - open - 1);
  at = close + 1;
  return true;
}

namespace {

// A piece an earlier engine wrote: the 8-bit bytes read as ANSI. Its ANSI
// bytes then come back unchanged.
bool AnsiBytesOf(const String& pieceW, String& bytes) {
  String back;
  return FromWide(pieceW.TextW(), pieceW.LengthW(), bytes, kCodePageAnsi) &&
         ToWide(bytes.Text(), bytes.Length(), back, kCodePageAnsi) && back.EqualsW(pieceW.TextW());
}

// The marker bytes widen to themselves: U+00A9 is the type-library marker.
bool IsMarkerW(wchar16 c) { return c == uint8_t(kSharedMarkerKeep) || c == uint8_t(kSharedMarkerComServer) || c == uint8_t(kSharedMarkerTypeLibrary); }

// Fonts lists alternate a UTF-8 description and a file name; shared-file
// entries are marked paths.
String ListToWide(const String& list, bool fonts) {
  String out, piece;
  int32_t at = 0;
  for (int32_t n = 0; NextQuoted(list, at, piece); ++n) {
    String pieceW;
    if (fonts && n % 2 == 0) {
      pieceW = WideText(piece, kCodePageUtf8);
    } else {
      const char marker = fonts ? 0 : SplitSharedMarker(piece, piece);
      pieceW = WidePath(piece);
      if (marker) pieceW.AppendCharW(uint8_t(marker));
    }
    if (n && !fonts) out.AppendCharW(u';');
    out.AppendCharW(u'"');
    out.Append(pieceW);
    out.AppendCharW(u'"');
    if (fonts) out.AppendCharW(u' ');
  }
  return out;
}

String ListFromWide(const String& listW, bool fonts) {
  String out;
  int32_t n = 0;
  for (int32_t open = listW.FindW(u"\""); open >= 0; ++n) {
    const int32_t close = listW.FindW(u"\"", open + 1);
    if (close < 0) break;
    String pieceW = String::FromW(listW.TextW() + open + 1, close - open - 1), bytes;
    open = listW.FindW(u"\"", close + 1);
    const bool old = AnsiBytesOf(pieceW, bytes);
    if (fonts && n % 2 == 0) {
      // UTF-8 read as ANSI by an earlier engine reads as UTF-8 again.
      String check;
      if (!old || !ToWide(bytes.Text(), bytes.Length(), check, kCodePageUtf8))
        FromWide(pieceW.TextW(), pieceW.LengthW(), bytes, kCodePageUtf8);
    } else {
      const wchar16 last = pieceW.AtW(pieceW.LengthW() - 1);
      const bool marked = !fonts && IsMarkerW(last);
      if (marked) pieceW.SetLengthW(pieceW.LengthW() - 1);
      if (!old || pieceW.AtW(0) != u'|') bytes = PathFromWide(pieceW.TextW(), pieceW.LengthW());
      else if (marked) bytes.SetLength(bytes.Length() - 1);
      if (marked) bytes.AppendChar(char(last));
      if (bytes.IsEmpty() && !fonts) continue;
    }
    if (!fonts && !out.IsEmpty()) out.AppendChar(';');
    out.AppendChar('"');
    out.Append(bytes);
    out.AppendChar('"');
    if (fonts) out.AppendChar(' ');
  }
  return out;
}

}  // namespace

String SharedFilesToWide(const String& list) { return ListToWide(list, false); }
String SharedFilesFromWide(const String& listW) { return ListFromWide(listW, false); }
String FontListToWide(const String& list) { return ListToWide(list, true); }
String FontListFromWide(const String& listW) { return ListFromWide(listW, true); }
