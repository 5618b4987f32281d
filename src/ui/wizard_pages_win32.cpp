// The pages arrive with the wizard. Until then each page counts as "go on",
// except the password: nobody can give it yet, so a protected package is
// refused rather than installed unasked.
#include "ui/wizard_pages.h"

namespace {

class Wizard : public InstallerPages {
 public:
  bool Language(SetupState&) override { return true; }
  void RepaintBackground(SetupState&) override {}
  bool Greeting(SetupState&) override { return true; }
  bool Password(SetupState&) override { return false; }
  bool License(SetupState&, const String&) override { return true; }
  bool Readme(SetupState&, const String&) override { return true; }
  PageAnswer ChooseDir(SetupState&, String&) override { return kPageMissing; }
  bool StartMenu(SetupState&) override { return true; }
  void Summary(SetupState&) override {}
  void CreateProgressWindow(SetupState&) override {}
};

}  // namespace

InstallerPages& WizardPages() {
  static Wizard wizard;
  return wizard;
}
