// The rights of the user running the installer.
#pragma once

// Membership of the local Administrators group; true when it cannot be told.
bool IsAdministrator();
