/*
 * Compares two version texts without building lists. One walker per text hands out its numbers on
 * demand, and the loop draws one from each side per round until they differ or a side runs out.
 * Walkers note letters while passing over them, so the tie-break by letter waits until both texts
 * are used up.
 */
#include "common/version_compare.h"

#include <cstdint>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Walks one version text number by number.
class VersionWalker {
 public:
  explicit VersionWalker(const char* text) : p_(text ? text : "") {}

  // The next number, or false at the end of the text.
  bool Next(int32_t& number) {
    while (*p_) {
      char c = *p_;
      if (IsDigit(c)) {
        int64_t value = 0;
        while (IsDigit(*p_)) {
          // Digits past the cap are still consumed but no longer added, so value stays well within
          // 64 bits.
          if (value < 0x7FFFFFFF) value = value * 10 + (*p_ - '0');
          ++p_;
        }
        number = value > 0x7FFFFFFF ? 0x7FFFFFFF : int32_t(value);
        any_ = true;
        return true;
      }
      ++p_;
      if (IsLetter(c)) {
        letter_ = c;
      } else if (c == '.' && !any_) {
        any_ = true;
        number = 0;
        return true;
      }
    }
    return false;
  }

  // Only meaningful once Next has returned false.
  signed char Letter() const { return letter_; }

 private:
  const char* p_;
  bool any_ = false;
  signed char letter_ = 0;
};

}  // namespace

int CompareVersions(const char* a, const char* b) {
  VersionWalker wa(a), wb(b);
  for (;;) {
    int32_t na = 0, nb = 0;
    bool ha = wa.Next(na);
    bool hb = wb.Next(nb);
    if (ha && hb) {
      // Both numbers lie in 0 to 0x7FFFFFFF, so the difference cannot overflow.
      if (na != nb) return na - nb;
      continue;
    }
    if (ha) return 1;
    if (hb) return -1;
    return int(wa.Letter()) - int(wb.Letter());
  }
}
