#include "platform/core/NameGuid.h"

#include "platform/core/Digest.h"

#include <algorithm>

std::string GuidText(const TGuidBytes& bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(38);
    text += '{';
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text += '-';
        text += kHex[bytes[i] >> 4];
        text += kHex[bytes[i] & 0x0F];
    }
    text += '}';
    return text;
}

TGuidBytes GuidNamespace(std::string_view spaceName) {
    const std::array<std::uint8_t, 20> digest = Sha1(spaceName);
    TGuidBytes space{};
    std::copy_n(digest.begin(), space.size(), space.begin());
    return space;
}

std::string NameGuid(const TGuidBytes& space, std::string_view name) {
    std::string data(reinterpret_cast<const char*>(space.data()), space.size());
    data += name;
    const std::array<std::uint8_t, 20> digest = Sha1(data);
    TGuidBytes bytes{};
    std::copy_n(digest.begin(), bytes.size(), bytes.begin());
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x50); // version 5: SHA-1 of a name
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    return GuidText(bytes);
}
