// SHA-256, the key of a picture kept in the journal: the standard's test vectors, as lower-case hex.

#include "platform/core/Digest.h"

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(DigestTest, Sha256OfTheStandardsVectors) {
    const struct {
        std::string Data;
        const char* Digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        // 56 bytes: the length no longer fits the first block.
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Sha256Hex(c.Data), c.Digest) << c.Data.size() << " bytes";
    // Bytes after a zero byte count: a picture is binary.
    EXPECT_NE(Sha256Hex(std::string("a\0b", 3)), Sha256Hex(std::string("a\0c", 3)));
}

} // namespace
