// The completion notification of an installation.
#pragma once
#include "engine/installer_pages.h"

CompletionNotice& SystemCompletionNotice();
