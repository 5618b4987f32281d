#include "build_error.h"
#include "signing.h"

// The Windows build of psbuild does not sign: signtool or osslsigncode can
// sign its output afterwards (without the flag verify-engine-image).
void SignInstaller(const std::string&, const std::string&, const SigningOptions&) {
  throw BuildError("--sign works in the Linux build of psbuild only; sign the installer afterwards with signtool");
}
