/*
 * Checks the MD5 and SHA-1 classes against well-known digests and checks that their two ways of
 * hashing agree. Computed hashes a whole range in one call, while Streamed takes the same bytes
 * through Init, Update and Final, in that order, on one context. Both return hex text, so results
 * compare as strings. The typed suite draws the digest class and expected values from SMd5 or
 * SSha1.
 */
#include "netlib/src/Hash.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

using netlib::NetworkData;
using netlib::ToHexString;
using netlib::hash::Md5;
using netlib::hash::Sha1;

// The context comes from malloc as raw memory, so it must go back through free and not delete.
struct SFree {
    void operator()(void* block) const { std::free(block); }
};

template <class Digest>
std::string Streamed(const std::string& text, std::size_t pieceSize)
{
    const std::unique_ptr<void, SFree> context(std::malloc(Digest::ContextSize));
    EXPECT_EQ(Digest::Init(context.get()), 1);
    // The last piece is cut to what is left: 1000 bytes in pieces of 333 go in as 333, 333, 333
    // and 1.
    for (std::size_t at = 0; at < text.size(); at += pieceSize)
        EXPECT_EQ(Digest::Update(context.get(), text.data() + at, std::min(pieceSize, text.size() - at)), 1);
    uint8_t digest[Digest::DigestSize] = {};
    EXPECT_EQ(Digest::Final(digest, context.get()), 1);
    return ToHexString(NetworkData(digest, Digest::DigestSize));
}

template <class Digest>
std::string Computed(const std::string& text)
{
    return ToHexString(Digest::Compute(text.data(), text.size()));
}

struct SMd5 {
    using Digest = Md5;
    static constexpr const char* kEmpty = "d41d8cd98f00b204e9800998ecf8427e";
    static constexpr const char* kAbc = "900150983cd24fb0d6963f7d28e17f72";
};

struct SSha1 {
    using Digest = Sha1;
    static constexpr const char* kEmpty = "da39a3ee5e6b4b0d3255bfef95601890afd80709";
    static constexpr const char* kAbc = "a9993e364706816aba3e25717850c26c9cd0d89d";
};

template <class Traits>
class DigestTest : public testing::Test {};

using Digests = testing::Types<SMd5, SSha1>;
TYPED_TEST_SUITE(DigestTest, Digests);

TYPED_TEST(DigestTest, KnownVectors)
{
    using Digest = typename TypeParam::Digest;
    EXPECT_EQ(Computed<Digest>(""), TypeParam::kEmpty);
    EXPECT_EQ(Computed<Digest>("abc"), TypeParam::kAbc);
    EXPECT_EQ(Streamed<Digest>("abc", 1), TypeParam::kAbc);
}

TYPED_TEST(DigestTest, StreamingInPiecesEqualsCompute)
{
    using Digest = typename TypeParam::Digest;
    std::string text;
    // The cast wraps the values, so the text includes zero bytes and a digest that stopped at a
    // terminator would differ.
    for (int i = 0; i < 1000; ++i)
        text += static_cast<char>(i * 7);
    // Both algorithms work on blocks of 64 bytes, so these sizes fall below, on and across a block
    // boundary.
    for (const std::size_t piece : {std::size_t{1}, std::size_t{63}, std::size_t{64}, std::size_t{333}})
        EXPECT_EQ(Streamed<Digest>(text, piece), Computed<Digest>(text)) << piece;
}

TYPED_TEST(DigestTest, EmptyRangeIsTheDigestOfTheEmptyString)
{
    using Digest = typename TypeParam::Digest;
    // A null pointer is allowed when the length is 0.
    const NetworkData digest = Digest::Compute(nullptr, 0);
    EXPECT_EQ(digest.size, Digest::DigestSize);
    EXPECT_EQ(ToHexString(digest), TypeParam::kEmpty);
}

TEST(Sha1, TextDataEqualsCompute)
{
    const std::string text = "https://example.invalid/file?x=1";
    EXPECT_EQ(ToHexString(Sha1::ComputeTextData(text.c_str(), text.size())),
        ToHexString(Sha1::Compute(text.data(), text.size())));
    EXPECT_EQ(ToHexString(Sha1::ComputeTextData("abc", 3)), SSha1::kAbc);
}

} // namespace
