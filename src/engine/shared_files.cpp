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

namespace {

const wchar16 kTypeLibraryMarkerW = 0x00A9;

void AppendQuotedW(String& out, const String& textW) {
  out.AppendW(u"\"", 1);
  out.AppendW(textW.TextW(), textW.LengthW());
  out.AppendW(u"\"", 1);
}

// The texts between pairs of double quotes, each with the separator that
// followed its closing quote skipped by the next search.
Vector<String> QuotedPiecesW(const String& textW) {
  Vector<String> pieces;
  for (int32_t open = textW.FindW(u"\""); open >= 0;) {
    int32_t close = textW.FindW(u"\"", open + 1);
    if (close < 0) break;
    pieces.Append(String::FromW(textW.TextW() + open + 1, close - open - 1));
    open = textW.FindW(u"\"", close + 1);
  }
  return pieces;
}

}  // namespace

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
// bytes are then a `|` and UTF-8, or UTF-8 outright for a description.
bool AnsiBytesOf(const String& pieceW, String& bytes) {
  String back;
  return FromWide(pieceW.TextW(), pieceW.LengthW(), bytes, kCodePageAnsi) &&
         ToWide(bytes.Text(), bytes.Length(), back, kCodePageAnsi) && back.EqualsW(pieceW.TextW());
}

bool IsPlainAscii(const String& bytes) {
  for (int32_t i = 0; i < bytes.Length(); ++i)
    if (uint8_t(bytes.At(i)) >= 0x80) return false;
  return true;
}

String PathPieceFromWide(const String& pieceW) {
  String bytes;
  if (pieceW.AtW(0) == u'|' && AnsiBytesOf(pieceW, bytes)) return bytes;
  return PathFromWide(pieceW.TextW(), pieceW.LengthW());
}

String Utf8PieceFromWide(const String& pieceW) {
  String bytes;
  // UTF-8 read as ANSI: non-ASCII bytes that form UTF-8 again.
  if (AnsiBytesOf(pieceW, bytes) && !IsPlainAscii(bytes) && IsWellFormedUtf8(bytes.Text(), bytes.Length())) return bytes;
  FromWide(pieceW.TextW(), pieceW.LengthW(), bytes, kCodePageUtf8);
  return bytes;
}

}  // namespace

String SharedFilesToWide(const String& list) {
  Vector<String> entries = SplitSharedFiles(list);
  String out;
  for (int32_t i = 0; i < entries.Count(); ++i) {
    String path;
    const char marker = SplitSharedMarker(entries[i], path);
    String entryW = WidePath(path);
    if (marker == kSharedMarkerTypeLibrary) {
      entryW.AppendW(&kTypeLibraryMarkerW, 1);
    } else if (marker) {
      const wchar16 m = wchar16(marker);
      entryW.AppendW(&m, 1);
    }
    if (i) out.AppendW(u";", 1);
    AppendQuotedW(out, entryW);
  }
  return out;
}

String SharedFilesFromWide(const String& listW) {
  Vector<String> pieces = QuotedPiecesW(listW);
  String out;
  for (int32_t i = 0; i < pieces.Count(); ++i) {
    String pieceW = pieces[i];
    char marker = 0;
    const wchar16 last = pieceW.AtW(pieceW.LengthW() - 1);
    if (last == kTypeLibraryMarkerW || last == u' ' || last == u'^') {
      marker = last == kTypeLibraryMarkerW ? kSharedMarkerTypeLibrary : char(last);
      pieceW.SetLengthW(pieceW.LengthW() - 1);
    }
    String entry = PathPieceFromWide(pieceW);
    if (marker) entry.AppendChar(marker);
    if (entry.IsEmpty()) continue;
    if (!out.IsEmpty()) out.AppendChar(';');
    out.AppendChar('"');
    out.Append(entry);
    out.AppendChar('"');
  }
  return out;
}

String FontListToWide(const String& list) {
  String out;
  String piece[2];
  int32_t at = 0;
  // No byte of UTF-8 or of an ANSI code page's second bytes is a quote.
  while (NextQuoted(list, at, piece[0]) && NextQuoted(list, at, piece[1])) {
    AppendQuotedW(out, WideText(piece[0], kCodePageUtf8));
    out.AppendW(u" ", 1);
    AppendQuotedW(out, WidePath(piece[1]));
    out.AppendW(u" ", 1);
  }
  return out;
}

String FontListFromWide(const String& listW) {
  Vector<String> pieces = QuotedPiecesW(listW);
  String out;
  for (int32_t i = 0; i + 1 < pieces.Count(); i += 2) {
    out.AppendChar('"');
    out.Append(Utf8PieceFromWide(pieces[i]));
    out.Append("\" \"");
    out.Append(PathPieceFromWide(pieces[i + 1]));
    out.Append("\" ");
  }
  return out;
}
