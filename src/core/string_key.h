// String as a hash map key: the String hash and byte equality.
#pragma once
#include "core/hash_map.h"
#include "core/string.h"

template <>
struct KeyTraits<String> {
  static uint32_t Hash(const String& key) { return key.Hash(); }
  static bool Equal(const String& a, const String& b) { return a == b; }
};
