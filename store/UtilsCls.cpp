#include "store/UtilsCls.h"

#include "platform/core/NameGuid.h"

#include <cstdint>
#include <random>

std::string TStringUtils::NewGUID() {
    // random_device draws from the kernel's (or the CPU's) entropy source on Linux, so two
    // processes started at the same moment still get different keys; a seeded engine would not.
    std::random_device source;
    TGuidBytes bytes{};
    for (size_t i = 0; i < bytes.size(); i += 4) {
        const std::uint32_t word = source();
        for (size_t k = 0; k < 4; ++k)
            bytes[i + k] = static_cast<std::uint8_t>(word >> (8 * k));
    }
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40); // version 4: random
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    return GuidText(bytes);
}
