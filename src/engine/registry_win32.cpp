/*
 * Applies the package's registry lines and creates the product's own key under Software.
 * WriteProductRegistry sets the order: product key, lines, then file associations when there are
 * some. A line of one field creates a key, one of kRegistryValueFields fields writes a value, and
 * any other count is logged as illegal. A line that fails does not stop those after it.
 */
#include "engine/registry.h"

#include "core/file_system.h"
#include "engine/install_log.h"
#include "engine/registry_layer.h"
#include "engine/setup_state.h"
#include "engine/variables.h"

// Key creation and value writes both take their access mask from here, so that they address the
// same registry view.
uint32_t ProductRegistryAccess(const SetupState& state) {
  return state.Bitness == 1 ? kRegistryAccess | kRegistryWow64Key : kRegistryAccess;
}

void CreateProductKey(SetupState& st) {
  if (st.ProductRegistry.IsEmpty()) return;
  String subkey("Software\\");
  subkey.Append(st.ProductRegistry);
  const uint32_t access = ProductRegistryAccess(st);
  CreateKeyAllProfiles(subkey.Text(), access);
  RegistryKey key;
  // A failed Open is reported only when it left an error code.
  if (!key.Open(kRootLocalMachine, subkey.Text(), true, access) && key.Error())
    AddFailureFormat("Error creating registry keys at \\Software\\%s\r\nCode %d: %s\r\n\r\n", st.ProductRegistry.Text(),
                     int(key.Error()), SystemErrorText(key.Error()).Text());
}

namespace {

void ApplyKeyLine(const String& path, uint32_t access) {
  if (IsAllProfilesPath(path.Text())) {
    // sizeof counts the prefix's terminating zero, so one less lands on the first character after
    // the prefix.
    CreateKeyAllProfiles(path.Text() + sizeof kAllProfilesPrefix - 1, access);
    return;
  }
  RegistryKey key;
  key.OpenPath(path.Text(), true, access);
}

void ApplyValueLine(RegistryLine& line, uint32_t access) {
  Vector<String>& f = line.fields;
  if (!f[kRegistryFieldInstall].Equals("1")) return;
  const char* cursor = f[kRegistryFieldType].Text();
  const uint32_t type = uint32_t(ParseInt(cursor));
  String& data = f[kRegistryFieldData];
  // Expands the line's own field in place, before either write path reads it; data of other types
  // is passed on unexpanded.
  if (type == kRegistryTypeText) ExpandVariables(data);
  const String& path = f[kRegistryFieldKey];
  const String& name = f[kRegistryFieldName];
  if (IsAllProfilesPath(path.Text())) {
    WriteValueAllProfiles(path.Text() + sizeof kAllProfilesPrefix - 1, name.Text(), type, data, access);
    return;
  }
  RegistryKey key;
  if (!key.OpenPath(path.Text(), true, access)) {
    AddFailureTexts("Failed to create registry key: ", path, "\r\n");
    return;
  }
  if (!key.WriteTyped(name.Text(), type, data))
    AddFailureTexts("Failed to create registry value \"", name, "\": ", SystemErrorText(key.Error()), "\r\n");
}

}  // namespace

void ApplyRegistryLines(SetupState& st, const String& lines) {
  const uint32_t access = ProductRegistryAccess(st);
  RegistryLine line;
  for (int32_t position = 0; NextRegistryLine(lines, position, line);) {
    if (line.fields.Count() == 1)
      ApplyKeyLine(line.fields[0], access);
    else if (line.fields.Count() == kRegistryValueFields)
      ApplyValueLine(line, access);
    else
      AddFailureTexts("Illegal registry entry: ", line.text, "\r\n");
  }
}

void WriteProductRegistry(SetupState& st) {
  CreateProductKey(st);
  ApplyRegistryLines(st, st.registryLines);
  if (st.associations.Count()) RegisterFileAssociations(st);
}
