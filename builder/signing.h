// Authenticode signing of a written installer through osslsigncode.
#pragma once
#include <string>

struct SigningOptions {
  std::string key;           // a PKCS#12 file (.p12, .pfx) or a PEM private key
  std::string certificate;   // with a PEM key: its certificate (chain) in PEM
  std::string passwordFile;  // the key's password, read by osslsigncode from a file
  std::string timestampUrl;  // an RFC 3161 time-stamping server, or ""
  std::string description;   // shown by Windows in its prompts: the product's name
  bool Wanted() const { return !key.empty(); }
};

// Signs `unsigned` into `out`; throws a BuildError with osslsigncode's own
// words when it fails.
void SignInstaller(const std::string& unsignedFile, const std::string& out, const SigningOptions& options);
