// A readable name of a type, for texts that must say which element type went
// wrong. Taken from the compiler's own function signature at compile time, so
// it needs no RTTI and reads the same in both builds: `String`, `int`,
// `List<Bucket<String,String>>`.
#pragma once
#include <cstddef>

namespace type_name_detail {

// GCC: "... Signature() [with T = X]"; Clang: "... Signature() [T = X]".
template <class T>
constexpr const char* Signature() { return __PRETTY_FUNCTION__; }

constexpr size_t Length(const char* s) {
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

template <size_t N>
struct Name {
  char text[N + 1] = {};
};

// Cuts the type out of the signature and drops the blanks that compilers put
// after commas and between closing brackets.
template <size_t N>
constexpr Name<N> Extract(const char* signature) {
  Name<N> name;
  size_t begin = 0;
  for (size_t i = 0; i + 3 < N; ++i) {
    if (signature[i] == 'T' && signature[i + 1] == ' ' && signature[i + 2] == '=' && signature[i + 3] == ' ') {
      begin = i + 4;
      break;
    }
  }
  size_t end = N;
  while (end > begin && signature[end - 1] != ']') --end;
  if (end > begin) --end;
  size_t out = 0;
  for (size_t i = begin; i < end; ++i) {
    char c = signature[i];
    if (c == ' ' && out > 0 && name.text[out - 1] == ',') continue;
    if (c == ' ' && i + 1 < end && signature[i + 1] == '>') continue;
    // clang writes "const char *", g++ "const char*".
    if (c == ' ' && i + 1 < end && (signature[i + 1] == '*' || signature[i + 1] == '&')) continue;
    name.text[out++] = c;
  }
  return name;
}

template <class T>
struct Holder {
  static constexpr size_t kLength = Length(Signature<T>());
  static constexpr Name<kLength> value = Extract<kLength>(Signature<T>());
};

}  // namespace type_name_detail

template <class T>
const char* TypeName() {
  return type_name_detail::Holder<T>::value.text;
}
