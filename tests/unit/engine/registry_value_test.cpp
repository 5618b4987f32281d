/*
 * Checks how a text such as HKCU\Key\Value is split into root, key and value name, the last
 * backslash dividing key from value.
 */
#include "engine/registry_value.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::u16string U(const String& w) { return std::u16string(reinterpret_cast<const char16_t*>(w.TextW()), w.LengthW()); }

TEST(RegistryText, RootKeyAndValue) {
  RegistryValueName name;
  ASSERT_TRUE(ParseRegistryValueText(String("HKCU\\Software\\Maker\\Product\\Folder"), name));
  EXPECT_TRUE(name.currentUser);
  EXPECT_EQ(U(name.keyW), u"Software\\Maker\\Product");
  EXPECT_EQ(U(name.valueW), u"Folder");
  ASSERT_TRUE(ParseRegistryValueText(String("HKLM\\Software\\Key\\"), name));
  EXPECT_FALSE(name.currentUser);
  EXPECT_EQ(U(name.keyW), u"Software\\Key");
  EXPECT_TRUE(name.valueW.IsEmpty());
  // Refused: a lower-case root, no key before the value, an empty key, and no known root.
  for (const char* refused : {"hklm\\Software\\Key\\Value", "HKLM\\NoValue", "HKLM\\\\Value", "C:\\Program Files"})
    EXPECT_FALSE(ParseRegistryValueText(String(refused), name)) << refused;
}

}  // namespace
