#pragma once

// Message digests of byte strings, from the system's cryptography library.

#include <array>
#include <cstdint>
#include <string_view>

/// The 20-byte SHA-1 digest of `data`.
std::array<std::uint8_t, 20> Sha1(std::string_view data);
