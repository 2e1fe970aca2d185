#pragma once

// Message digests of byte strings, from the system's cryptography library.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

/// The 20-byte SHA-1 digest of `data`.
std::array<std::uint8_t, 20> Sha1(std::string_view data);

/// The 32-byte SHA-256 digest of `data`.
std::array<std::uint8_t, 32> Sha256(std::string_view data);

/// Sha256 of `data` as 64 lower-case hexadecimal digits.
std::string Sha256Hex(std::string_view data);
