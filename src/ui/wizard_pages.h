// The wizard pages and dialogs of an installation.
#pragma once
#include "engine/installer_pages.h"

InstallerPages& WizardPages();
