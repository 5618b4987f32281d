// Version texts compared as lists of decimal numbers plus one letter.
#pragma once

// Negative when a < b, 0 when equal, positive when a > b. Each text becomes a
// list of numbers: a digit run is one number (values above 0x7FFFFFFF count
// as 0x7FFFFFFF); a "." before the first number adds a 0; every other
// character and every later "." is skipped, except ASCII letters: the last
// letter of the text is its letter. At the first differing number the result
// is a's minus b's; a list that ends first is smaller (-1 or +1); equal lists
// compare by letter (none = 0). So 1.10 > 1.9, 1.2 < 1.2.0, 2.0 < 2.0a,
// 28.0.03 == 28.0.3. Null counts as the empty text.
int CompareVersions(const char* a, const char* b);
