// Find and Replace over 8-bit and UTF-16 text: one walk, one position at a
// time, with the flag conditions tested at each position.
#include <cstring>

#include "core/char_class.h"
#include "core/string.h"

namespace {

// Searches and replaces text of either character width with one set of templates. The public
// functions enter FindIn or ReplaceIn, which build a Search over borrowed pointers; its Next walks
// forward or backward and asks MatchAt at each position, while Units supplies the comparisons that
// depend on the character type. ReplaceIn first collects its matches from the untouched text and
// only then writes, so positions stay valid throughout. Positions and lengths count units of T,
// not bytes, except for the lengths of the String buffers that hold captures and match records.
template <typename T>
struct Units;

template <>
struct Units<char> {
  static bool Same(char a, char b, bool ic) { return a == b || (ic && ToLowerAscii(a) == ToLowerAscii(b)); }
  static bool SameRange(const char* a, const char* b, int32_t n, bool ic) {
    return ic ? EqualIgnoreCaseAscii(a, b, n) : memcmp(a, b, n) == 0;
  }
  static bool Word(char c, uint32_t flags) { return IsWordChar(c, (flags & kFindHighWordChars) != 0); }
  static int32_t Length(const char* s) { return s ? int32_t(strlen(s)) : 0; }
  static void Append(String& s, char c) { s.AppendChar(c); }
};

template <>
struct Units<wchar16> {
  static bool Same(wchar16 a, wchar16 b, bool ic) { return a == b || (ic && EqualIgnoreCaseW(&a, 1, &b, 1)); }
  static bool SameRange(const wchar16* a, const wchar16* b, int32_t n, bool ic) {
    return ic ? EqualIgnoreCaseW(a, n, b, n) : memcmp(a, b, size_t(n) * 2) == 0;
  }
  // The flags are ignored here: kFindHighWordChars matters to 8-bit text alone.
  static bool Word(wchar16 c, uint32_t) { return IsWordCharW(c); }
  static int32_t Length(const wchar16* s) { return LengthOfW(s); }
  static void Append(String& s, wchar16 c) { s.AppendCharW(c); }
};

template <typename T>
class Search {
 public:
  typedef Units<T> U;

  Search(const T* text, int32_t n, const T* pattern, int32_t m, uint32_t flags)
      : text_(text), n_(n), pattern_(pattern), m_(m), flags_(flags) {}

  // Position of the first match from `start` in the search direction, or -1;
  // `length` receives the matched length. `captures` collects the characters
  // that the pattern's `?` matched.
  int32_t Next(int32_t start, int32_t* length, String* captures) const {
    // An empty pattern finds nothing rather than matching everywhere. `length` is left unset
    // whenever the result is -1.
    if (!text_ || n_ <= 0 || !pattern_ || m_ <= 0) return -1;
    return (flags_ & kFindBackward) ? Backward(start, length, captures) : Forward(start, length, captures);
  }

 private:
  bool Has(uint32_t flag) const { return (flags_ & flag) != 0; }

  bool PieceAt(int32_t pos, const T* piece, int32_t len, String* captures) const {
    // Compared as `len > n_ - pos` so that no sum can overflow. An empty piece passes even at pos
    // == n_, which a trailing `*` relies on.
    if (pos < 0 || len > n_ - pos) return false;
    bool ic = Has(kFindIgnoreCase);
    if (!Has(kFindWildcard)) return U::SameRange(text_ + pos, piece, len, ic);
    for (int32_t i = 0; i < len; i++)
      if (piece[i] != '?' && !U::Same(text_[pos + i], piece[i], ic)) return false;
    // Captures are added after the whole piece has matched, so a failed piece leaves none behind
    // and PiecesAt can retry it at the next place.
    if (captures)
      for (int32_t i = 0; i < len; i++)
        if (piece[i] == '?') U::Append(*captures, text_[pos + i]);
    return true;
  }

  // Pieces separated by `*` must follow one another, each at its earliest
  // place after the one before.
  int32_t PiecesAt(int32_t pos, String* captures) const {
    int32_t cur = pos;
    // `begin <= m_` admits one last empty piece after a trailing `*`; it matches at once and adds
    // no length. For "a*b" tried at 1 in "xaccb", "a" matches at 1, "b" is tried at 2 and 3 and
    // found at 4, and the result is 5 - 1 = 4.
    for (int32_t begin = 0; begin <= m_;) {
      int32_t stop = begin;
      while (stop < m_ && pattern_[stop] != '*') stop++;
      const T* piece = pattern_ + begin;
      int32_t len = stop - begin;
      if (begin == 0) {
        if (!PieceAt(cur, piece, len, captures)) return -1;
      } else {
        int32_t at = cur;
        for (;; at++) {
          // Looks at the character the gap has just swallowed, so `*` cannot stretch past a line
          // end without the flag. A return of -1 from here may leave captures of earlier pieces,
          // which the caller drops.
          if (at > cur && !Has(kFindPiecesAcrossLines) && IsLineEnd(text_[at - 1])) return -1;
          if (len > n_ - at) return -1;
          if (PieceAt(at, piece, len, captures)) break;
        }
        cur = at;
      }
      cur += len;
      begin = stop + 1;
    }
    return cur - pos;
  }

  int32_t MatchAt(int32_t pos, String* captures) const {
    // Each pattern character is an alternative for one text character. This test comes first, so
    // `*` and `?` stand for themselves in a set.
    if (Has(kFindCharSet)) {
      for (int32_t i = 0; i < m_; i++)
        if (U::Same(text_[pos], pattern_[i], Has(kFindIgnoreCase))) return 1;
      return -1;
    }
    if (Has(kFindPieces)) return PiecesAt(pos, captures);
    return PieceAt(pos, pattern_, m_, captures) ? m_ : -1;
  }

  // Checks just the neighbours outside the match; the ends of the text count as boundaries.
  bool WordBounded(int32_t pos, int32_t len) const {
    if (pos > 0 && U::Word(text_[pos - 1], flags_)) return false;
    return pos + len >= n_ || !U::Word(text_[pos + len], flags_);
  }

  // Shortest text that can match: the walk stops where even that cannot fit.
  int32_t Shortest() const {
    if (Has(kFindCharSet)) return 1;
    if (!Has(kFindPieces)) return m_;
    int32_t n = 0;
    // Each `*` may match nothing, so "a*b" needs two characters.
    for (int32_t i = 0; i < m_; i++) n += pattern_[i] != '*';
    return n;
  }

  // Undoes the captures of a rejected match.
  static void Drop(String* captures, int32_t mark) {
    if (captures) captures->Erase(mark);
  }

  int32_t Forward(int32_t start, int32_t* length, String* captures) const {
    int32_t shortest = Shortest();
    int32_t mark = captures ? captures->Length() : 0;
    // A negative start means the beginning. `pos < n_` is tested separately because a pattern of
    // `*` alone has a shortest length of 0, and MatchAt may read text_[pos].
    for (int32_t pos = start < 0 ? 0 : start; pos < n_ && shortest <= n_ - pos;) {
      // Jumps from an opening quote to behind its partner; without a partner the position passes
      // n_ and the walk ends. The start is taken to lie outside quotes, and a match that begins
      // before a quote may still run into it.
      if (Has(kFindSkipQuoted) && text_[pos] == '"') {
        int32_t close = pos + 1;
        while (close < n_ && text_[close] != '"') close++;
        pos = close + 1;
        continue;
      }
      int32_t len = MatchAt(pos, captures);
      if (len >= 0) {
        if (!Has(kFindWholeWord) || WordBounded(pos, len)) {
          *length = len;
          return pos;
        }
        Drop(captures, mark);
        // A rejected match of pieces is stepped over whole, so no start inside it is tried.
        // Lengths 0 and 1 fall through to the single step, which keeps the walk moving.
        if (Has(kFindPieces) && len > 1) {
          pos += len;
          continue;
        }
      }
      Drop(captures, mark);
      pos++;
    }
    return -1;
  }

  int32_t Backward(int32_t start, int32_t* length, String* captures) const {
    int32_t end = start > n_ ? n_ : start;
    int32_t mark = captures ? captures->Length() : 0;
    // `start` is the end that a match may not pass, not its first position: with start 5 and a
    // pattern of two characters the first try is at 3.
    for (int32_t pos = end - Shortest(); pos >= 0;) {
      if (Has(kFindSkipQuoted) && text_[pos] == '"') {
        int32_t open = pos - 1;
        while (open >= 0 && text_[open] != '"') open--;
        pos = open - 1;
        continue;
      }
      int32_t len = MatchAt(pos, captures);
      // With `*` a match can be longer than the shortest one, so its end must be checked against
      // the limit again.
      if (len >= 0 && len <= end - pos && (!Has(kFindWholeWord) || WordBounded(pos, len))) {
        *length = len;
        return pos;
      }
      Drop(captures, mark);
      pos--;
    }
    return -1;
  }

  const T* text_;
  int32_t n_;
  const T* pattern_;
  int32_t m_;
  uint32_t flags_;
};

template <typename T>
int32_t FindIn(const T* text, int32_t textLength, const T* pattern, int32_t patternLength, int32_t start,
               uint32_t flags) {
  if (textLength < 0) textLength = Units<T>::Length(text);
  if (patternLength == kToEnd) patternLength = Units<T>::Length(pattern);
  Search<T> search(text, textLength, pattern, patternLength, flags);
  int32_t length = 0;
  int32_t pos = search.Next(start, &length, nullptr);
  // "cd" in "abcde" gives 2, or 4 with kFindReturnEnd; -1 passes through unchanged.
  return pos >= 0 && (flags & kFindReturnEnd) ? pos + length : pos;
}

// Stored as raw bytes in a String by ReplaceIn, so it must remain trivially copyable.
struct Match {
  int32_t pos;
  int32_t length;
  int32_t captureStart;  // in units of the captures string
  int32_t captureCount;
};

// Writes the replacement for one match: the k-th `?` takes the k-th captured
// character, a `?` without one stays.
template <typename T>
void WriteReplacement(T* out, const T* replacement, int32_t r, const Match& m, const T* captures, bool wildcard) {
  int32_t k = 0;
  for (int32_t i = 0; i < r; i++) {
    T c = replacement[i];
    // If "a?c" matched "abc", the replacement "x?y?" becomes "xby?".
    if (wildcard && c == '?' && k < m.captureCount) c = captures[m.captureStart + k++];
    out[i] = c;
  }
}

template <typename T, typename Approval>
int32_t ReplaceIn(String& s, const T* pattern, const T* replacement, uint32_t flags, int32_t start, int32_t skip,
                  int32_t maximum, Approval approve, void* context) {
  bool firstOnly = (flags & kReplaceFirstOnly) != 0;
  // The result is the number of replacements, or with kReplaceFirstOnly the position of the one
  // replaced, where 0 is a valid position and failure therefore needs -1.
  int32_t none = firstOnly ? -1 : 0;
  if ((flags & kFindPieces) && (flags & kFindBackward)) return none;
  if (firstOnly) maximum = 1;
  flags &= ~kFindReturnEnd;
  const T* text = reinterpret_cast<const T*>(s.Text());
  int32_t n = s.Length() / int32_t(sizeof(T));
  int32_t r = Units<T>::Length(replacement);
  bool wildcard = (flags & kFindWildcard) != 0;
  Search<T> search(text, n, pattern, Units<T>::Length(pattern), flags);

  String matches;   // Match records
  String captures;  // the characters that `?` matched, in units of T
  String* capture = wildcard ? &captures : nullptr;
  int32_t passed = 0, made = 0;
  bool backward = (flags & kFindBackward) != 0;
  for (int32_t cur = start; made < maximum;) {
    int32_t mark = captures.Length();
    Match m;
    m.pos = search.Next(cur, &m.length, capture);
    if (m.pos < 0) break;
    // The next search starts behind this match in the text as it was.
    cur = backward ? m.pos - (m.length == 0) : m.pos + (m.length ? m.length : 1);
    bool refused = approve && !approve(context, text, m.pos, m.length);
    // Refused matches do not use up `skip`. With skip 1 and matches A, B and C, of which A is
    // refused, B is passed over and C is replaced.
    if (refused || passed < skip) {
      passed += !refused;
      // Keeps the buffer to the captures of recorded matches.
      captures.Erase(mark);
    } else {
      m.captureStart = mark / int32_t(sizeof(T));
      m.captureCount = (captures.Length() - mark) / int32_t(sizeof(T));
      matches.Append(reinterpret_cast<const char*>(&m), sizeof m);
      made++;
    }
    // An empty match at 0 moves a backward search to -1, where nothing is left to search.
    if (backward && cur < 0) break;
  }
  if (made == 0) return none;

  Match* list = reinterpret_cast<Match*>(matches.Data());
  const T* caught = reinterpret_cast<const T*>(captures.Text());
  // Read before the list is reversed, so a backward search reports the match it found first, the
  // one nearest the end.
  int32_t firstPos = list[0].pos;
  // The copying pass below runs from left to right and needs ascending positions.
  if (backward)
    for (int32_t i = 0, j = made - 1; i < j; i++, j--) {
      Match t = list[i];
      list[i] = list[j];
      list[j] = t;
    }
  // 64 bits, so that the growth cannot overflow before the size check. Ten units with two matches
  // of length 2 and a replacement of 5 give 10 + 3 + 3 = 16.
  int64_t newUnits = n;
  bool inPlace = true;
  for (int32_t i = 0; i < made; i++) {
    newUnits += r - list[i].length;
    inPlace = inPlace && list[i].length == r;
  }
  // Equal lengths move nothing, so the matches are overwritten where they stand.
  if (inPlace) {
    T* data = reinterpret_cast<T*>(s.Data());
    for (int32_t i = 0; i < made; i++) WriteReplacement(data + list[i].pos, replacement, r, list[i], caught, wildcard);
    return firstOnly ? firstPos : made;
  }
  // A trailing odd byte of a UTF-16 text stays at the end.
  int32_t odd = s.Length() % int32_t(sizeof(T));
  if (newUnits * int64_t(sizeof(T)) + odd > kToEnd - 3) CORE_FATAL();
  String out;
  out.SetLength(int32_t(newUnits * int32_t(sizeof(T)) + odd));
  T* dst = reinterpret_cast<T*>(out.Data());
  int32_t from = 0;
  for (int32_t i = 0; i < made; i++) {
    int32_t keep = list[i].pos - from;
    if (keep > 0) memcpy(dst, text + from, size_t(keep) * sizeof(T));
    dst += keep;
    WriteReplacement(dst, replacement, r, list[i], caught, wildcard);
    dst += r;
    from = list[i].pos + list[i].length;
  }
  size_t rest = size_t(n - from) * sizeof(T) + odd;
  if (rest) memcpy(dst, text + from, rest);
  // Must come last, since `text` points into the old contents of `s`.
  s = static_cast<String&&>(out);
  return firstOnly ? firstPos : made;
}

}  // namespace

int32_t FindText(const char* text, int32_t textLength, const char* pattern, int32_t patternLength, int32_t start,
                 uint32_t flags) {
  return FindIn(text, textLength, pattern, patternLength, start, flags);
}

int32_t FindTextW(const wchar16* text, int32_t textLength, const wchar16* pattern, int32_t patternLength,
                  int32_t start, uint32_t flags) {
  return FindIn(text, textLength, pattern, patternLength, start, flags);
}

int32_t String::Find(const char* pattern, int32_t start, uint32_t flags, int32_t patternLength) const {
  return FindIn(Text(), length_, pattern, patternLength, start, flags);
}

// `start` and the result count UTF-16 units, not bytes.
int32_t String::FindW(const wchar16* pattern, int32_t start, uint32_t flags, int32_t patternLength) const {
  return FindIn(TextW(), LengthW(), pattern, patternLength, start, flags);
}

// Both texts end at their first zero; unlike Find, there is no length to pass. A null replacement
// counts as empty and deletes the matches.
int32_t String::Replace(const char* pattern, const char* replacement, uint32_t flags, int32_t start, int32_t skip,
                        int32_t maximum, ReplaceApproval approve, void* context) {
  return ReplaceIn<char>(*this, pattern, replacement, flags, start, skip, maximum, approve, context);
}

int32_t String::ReplaceW(const wchar16* pattern, const wchar16* replacement, uint32_t flags, int32_t start,
                         int32_t skip, int32_t maximum, ReplaceApprovalW approve, void* context) {
  return ReplaceIn<wchar16>(*this, pattern, replacement, flags, start, skip, maximum, approve, context);
}
