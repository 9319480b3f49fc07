#include "updater/digest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace fixwell {
namespace {

std::string Hex(const Digest& digest)
{
    std::string text;
    char byte[3];
    for (uint8_t b : digest) {
        std::snprintf(byte, sizeof byte, "%02x", b);
        text += byte;
    }
    return text;
}

// The published SHA-256 values, whatever pieces the bytes come in: a read
// that gives less than it was asked for (a network file) splits a file
// otherwise than the read of its copy did.
TEST(ContentDigestTest, GivesTheStandardDigestInAnyPieces)
{
    const struct {
        std::string bytes;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        // 56 bytes: the length no longer fits the block it ends.
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases) {
        for (const size_t piece : {size_t{1}, size_t{7}, size_t{63}, size_t{64}, size_t{65}, size_t{1} << 16}) {
            SCOPED_TRACE(std::to_string(c.bytes.size()) + " bytes in pieces of " + std::to_string(piece));
            ContentDigest digest;
            for (size_t at = 0; at < c.bytes.size(); at += piece)
                digest.Add(c.bytes.data() + at, std::min(piece, c.bytes.size() - at));
            EXPECT_EQ(c.digest, Hex(digest.Finish()));
        }
    }
}

}  // namespace
}  // namespace fixwell
