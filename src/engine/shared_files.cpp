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

enum PieceKind { kPath, kMarkedPath, kDescription };

// The marker bytes widen to themselves: U+00A9 is the type-library marker.
String PieceToWide(const String& whole, PieceKind kind) {
  if (kind == kDescription) return WideText(whole, kCodePageUtf8);
  String piece = whole;
  const char marker = kind == kMarkedPath ? SplitSharedMarker(whole, piece) : 0;
  String pieceW = WidePath(piece);
  if (marker) pieceW.AppendCharW(uint8_t(marker));
  return pieceW;
}

String PieceFromWide(String pieceW, PieceKind kind) {
  String bytes, check;
  const bool old = AnsiBytesOf(pieceW, bytes);
  if (kind == kDescription) {
    // UTF-8 read as ANSI by an earlier engine reads as UTF-8 again.
    if (!old || !ToWide(bytes.Text(), bytes.Length(), check, kCodePageUtf8))
      FromWide(pieceW.TextW(), pieceW.LengthW(), bytes, kCodePageUtf8);
    return bytes;
  }
  const wchar16 last = pieceW.AtW(pieceW.LengthW() - 1);
  const bool marked = kind == kMarkedPath && (last == uint8_t(kSharedMarkerKeep) || last == uint8_t(kSharedMarkerComServer) ||
                                              last == uint8_t(kSharedMarkerTypeLibrary));
  if (marked) pieceW.SetLengthW(pieceW.LengthW() - 1);
  if (old && pieceW.AtW(0) == u'|') return bytes;  // the marker is one byte in the ANSI form too
  bytes = PathFromWide(pieceW.TextW(), pieceW.LengthW());
  if (marked) bytes.AppendChar(char(last));
  return bytes;
}

// Both lists are quoted pieces with ASCII between them ("; " or " "), which
// is copied; each piece is converted on its own. Fonts lists alternate a
// UTF-8 description and a file name.
String ConvertList(const String& in, bool fromWide, bool fonts) {
  String out;
  const int32_t length = fromWide ? in.LengthW() : in.Length();
  int32_t start = -1, pieces = 0;
  for (int32_t i = 0; i < length; ++i) {
    const wchar16 c = fromWide ? in.AtW(i) : uint8_t(in.At(i));
    if (start >= 0 && c != u'"') continue;
    if (start >= 0) {
      const PieceKind kind = !fonts ? kMarkedPath : pieces++ % 2 ? kPath : kDescription;
      out.Append(fromWide ? PieceFromWide(String::FromW(in.TextW() + start, i - start), kind)
                          : PieceToWide(String(in.Text() + start, i - start), kind));
      start = -1;
    } else if (c == u'"') {
      start = i + 1;
    }
    if (fromWide) {
      out.AppendChar(char(c));
    } else {
      out.AppendCharW(c);
    }
  }
  return out;
}

}  // namespace

String SharedFilesToWide(const String& list) { return ConvertList(list, false, false); }
String SharedFilesFromWide(const String& listW) { return ConvertList(listW, true, false); }
String FontListToWide(const String& list) { return ConvertList(list, false, true); }
String FontListFromWide(const String& listW) { return ConvertList(listW, true, true); }
