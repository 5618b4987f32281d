// SHA-256 of a byte run, as package managers name an installer by it.
#pragma once
#include <string>

#include "bytes.h"

// The digest as 64 upper-case hexadecimal digits.
std::string Sha256Hex(const Bytes& data);
