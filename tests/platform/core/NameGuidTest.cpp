// SHA-1 digests and the name-based GUIDs made from them, against the published test vectors and
// RFC 4122's own examples (as Python's uuid.uuid5 gives them).

#include "platform/core/NameGuid.h"

#include "platform/core/Digest.h"

#include <gtest/gtest.h>
#include <string>

namespace {

std::string Hex(const std::array<std::uint8_t, 20>& digest) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t b : digest) {
        text += kHex[b >> 4];
        text += kHex[b & 0x0F];
    }
    return text;
}

TEST(Sha1Test, PublishedVectors) {
    const struct {
        std::string Data;
        const char* Digest;
    } cases[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        // 56 bytes: the length no longer fits the first block.
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
        {std::string("a\0b", 3), "4a3dec2d1f8245280855c42db0ee4239f917fdb8"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Hex(Sha1(c.Data)), c.Digest) << c.Data.size() << " bytes";
}

TEST(NameGuidTest, VersionFiveGuidsOfTheStandardNamespaces) {
    const TGuidBytes dns = {0x6b, 0xa7, 0xb8, 0x10, 0x9d, 0xad, 0x11, 0xd1,
                            0x80, 0xb4, 0x00, 0xc0, 0x4f, 0xd4, 0x30, 0xc8};
    TGuidBytes url = dns;
    url[3] = 0x11;
    EXPECT_EQ(NameGuid(dns, "python.org"), "{886313E1-3B8A-5372-9B90-0C9AEE199E5D}");
    EXPECT_EQ(NameGuid(url, "http://example.com/"), "{0A300EE9-F9E4-5697-A51A-EFC7FAFABA67}");
    EXPECT_EQ(GuidText(dns), "{6BA7B810-9DAD-11D1-80B4-00C04FD430C8}");
}

TEST(NameGuidTest, NamespaceFromANameIsItsDigestUnmarked) {
    // The digest's bytes 6 and 8 are kept as they are: no version or variant is written into them.
    EXPECT_EQ(GuidText(GuidNamespace("an example namespace")), "{F28BB4FC-AA76-35C5-27F5-DD85E85449B0}");
}

} // namespace
