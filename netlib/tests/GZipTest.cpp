// Both gzip front ends run through the same table.
#include "gemkplatform/src/common/GZipUtils.h"
#include "gemkplatform/tests/support/LogCapture.h"
#include "netlib/src/GZip.h"
#include "netlib/tests/BufferBytes.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

using gemk::log::Level;
using gemk::testing::CLogCapture;

// Common shape for the two libraries' results, so one test body can check both. The bytes are a
// copy in either case. hasBlock tells a result that holds no allocation from one whose block is
// merely empty, because bytes is empty for both.
struct SOutput {
    std::string bytes;
    bool ok = false;
    bool hasBlock = false;
};

// One row of the table. The std::function members hide the different argument and result types of
// the two libraries. The int is the compression level and the uint32_t is the largest output
// accepted.
struct SFrontEnd {
    const char* name;
    const char* sourceFile; // where its records come from
    std::function<SOutput(const std::string&, int)> compress;
    std::function<SOutput(const std::string&, uint32_t)> decompress;
};

SOutput FromNetlib(const netlib::gzip::Result& result)
{
    return SOutput{netlib::NetworkData::ToString(result.data), result.ok, static_cast<bool>(result.data.data)};
}

SOutput FromCommon(const gemk::common::gzip::Result& result)
{
    const auto* bytes = reinterpret_cast<const char*>(result.data.get());
    // A failed result may hold no block, so the pointer is tested before a string is built from
    // it. Such a result reads as empty bytes with hasBlock false.
    return SOutput{bytes != nullptr ? std::string(bytes, result.size) : std::string(), result.ok,
        static_cast<bool>(result.data)};
}

using netlib::testing::Buffer;

const SFrontEnd kNetlib{"netlib", "netlib/src/GZip.cpp",
    [](const std::string& in, int level) { return FromNetlib(netlib::gzip::Compress(Buffer(in), level)); },
    [](const std::string& in, uint32_t limit) { return FromNetlib(netlib::gzip::Decompress(Buffer(in), limit)); }};

const SFrontEnd kCommon{"common", "gemkplatform/src/common/GZipUtils.cpp",
    [](const std::string& in, int level) {
        return FromCommon(gemk::common::gzip::Compress(in.data(), static_cast<uint32_t>(in.size()), level));
    },
    [](const std::string& in, uint32_t limit) {
        return FromCommon(gemk::common::gzip::Decompress(in.data(), static_cast<uint32_t>(in.size()), limit));
    }};

// The netlib front end is given the common library's maximum as well, so the default limit is the
// same number for both.
constexpr uint32_t kNoLimit = gemk::common::gzip::kMaxOutputSize;

std::string RandomBytes(std::size_t size)
{
    // Seeding from the size makes a given size yield the same bytes on each run, so a failure can
    // be repeated. Such bytes hardly compress, which keeps a member about as long as its payload.
    std::mt19937 random(static_cast<unsigned>(size) + 1);
    std::string bytes(size, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(random());
    return bytes;
}

std::string Compressible(std::size_t size)
{
    std::string text;
    // Appends whole phrases of 37 characters until the size is reached or passed, then cuts the
    // rest. For 100 the text grows to 37, 74 and 111 characters and is trimmed to 100.
    while (text.size() < size)
        text += "the farm and the field and the well; ";
    text.resize(size);
    return text;
}

// An anonymous in-memory file for zlib's own gzip reader and writer.
class CMemoryFile {
public:
    CMemoryFile() : m_fd(memfd_create("gzip", 0)) {}
    ~CMemoryFile() { close(m_fd); }
    // A copy would close the same descriptor a second time, so the object can't be copied.
    CMemoryFile(const CMemoryFile&) = delete;
    CMemoryFile& operator=(const CMemoryFile&) = delete;

    // What zlib's gzip writer makes of `payload`.
    std::string WrittenByZlib(const std::string& payload)
    {
        // gzclose closes the descriptor it was opened with, so zlib gets a duplicate and m_fd
        // stays usable for reading the file back.
        gzFile file = gzdopen(dup(m_fd), "wb");
        gzwrite(file, payload.data(), static_cast<unsigned>(payload.size()));
        // The last compressed bytes and the gzip trailer are written out here, so the file may be
        // read only after this call.
        gzclose(file);
        return Contents();
    }

    // What zlib's gzip reader makes of `member`.
    std::string ReadByZlib(const std::string& member)
    {
        EXPECT_EQ(write(m_fd, member.data(), member.size()), static_cast<ssize_t>(member.size()));
        // The duplicate made below shares its offset with m_fd, and the write left that offset at
        // the end. Without the rewind gzread would find nothing.
        lseek(m_fd, 0, SEEK_SET);
        gzFile file = gzdopen(dup(m_fd), "rb");
        std::string payload;
        char chunk[4096];
        int read = 0;
        // gzread gives 0 at the end and -1 on an error, and both end the loop. A damaged member
        // therefore shows up as a payload that differs from the expected one.
        while ((read = gzread(file, chunk, sizeof chunk)) > 0)
            payload.append(chunk, static_cast<std::size_t>(read));
        gzclose(file);
        return payload;
    }

private:
    std::string Contents()
    {
        std::string bytes;
        // Writing through the duplicate moved the shared offset to the end of the file, so reading
        // has to start over from 0.
        lseek(m_fd, 0, SEEK_SET);
        char chunk[4096];
        ssize_t read = 0;
        while ((read = ::read(m_fd, chunk, sizeof chunk)) > 0)
            bytes.append(chunk, static_cast<std::size_t>(read));
        return bytes;
    }

    // Owned, and closed by the destructor. Nothing truncates the file between calls, so an object
    // is good for one WrittenByZlib or one ReadByZlib; a second call would also see the earlier
    // bytes.
    int m_fd;
};

std::string FrontEndName(const SFrontEnd& frontEnd)
{
    return frontEnd.name;
}

// Tests on this fixture run once for each front end. They go through the two helpers, so that
// level 9 and kNoLimit apply wherever a test doesn't name its own value.
class GZip : public testing::TestWithParam<SFrontEnd> {
protected:
    const SFrontEnd& Front() const { return GetParam(); }
    SOutput Compress(const std::string& in, int level = 9) const { return Front().compress(in, level); }
    SOutput Decompress(const std::string& in, uint32_t limit = kNoLimit) const
    {
        return Front().decompress(in, limit);
    }
};

// The generator replaces the numeric suffix with the front end's name, as in
// FrontEnds/GZip.EmptyInputFails/netlib. GoogleTest needs these names to be unique and free of
// punctuation.
INSTANTIATE_TEST_SUITE_P(FrontEnds, GZip, testing::Values(kNetlib, kCommon),
    [](const testing::TestParamInfo<SFrontEnd>& info) { return FrontEndName(info.param); });

class GZipRoundTrip : public testing::TestWithParam<std::tuple<SFrontEnd, std::size_t>> {};

TEST_P(GZipRoundTrip, GivesTheBytesBack)
{
    const auto& [front, size] = GetParam();
    const std::string payload = RandomBytes(size);
    const SOutput packed = front.compress(payload, 9);
    ASSERT_TRUE(packed.ok);
    const SOutput unpacked = front.decompress(packed.bytes, kNoLimit);
    EXPECT_TRUE(unpacked.ok);
    EXPECT_EQ(unpacked.bytes, payload);
}

// Two front ends times five sizes make ten cases, with names such as netlib_16384. Size 0 is
// included because an empty payload must still give a member that decodes successfully.
INSTANTIATE_TEST_SUITE_P(Sizes, GZipRoundTrip,
    testing::Combine(testing::Values(kNetlib, kCommon),
        testing::Values(std::size_t{0}, std::size_t{1}, std::size_t{16384}, std::size_t{3 * 16384},
            std::size_t{1} << 20)),
    [](const testing::TestParamInfo<std::tuple<SFrontEnd, std::size_t>>& info) {
        return FrontEndName(std::get<0>(info.param)) + "_" + std::to_string(std::get<1>(info.param));
    });

// Reading with zlib's own gzip reader keeps a mistake that Compress and Decompress share from
// cancelling itself out, as it could in a round trip.
TEST_P(GZip, OurMemberInflatesWithZlibsReader)
{
    const std::string payload = Compressible(100000);
    CMemoryFile file;
    EXPECT_EQ(file.ReadByZlib(Compress(payload).bytes), payload);
}

TEST_P(GZip, ZlibsMemberDecodesHere)
{
    // Half noise and half repeated text, so the decoder meets poorly and highly compressible data
    // within one member.
    const std::string payload = RandomBytes(50000) + Compressible(50000);
    CMemoryFile file;
    const SOutput unpacked = Decompress(file.WrittenByZlib(payload));
    EXPECT_TRUE(unpacked.ok);
    EXPECT_EQ(unpacked.bytes, payload);
}

// compress2 writes a zlib header instead of a gzip one. The decoder must refuse that format rather
// than detect it and carry on.
TEST_P(GZip, ZlibWrappedStreamFailsEmpty)
{
    const CLogCapture capture(Level::Error);
    const std::string payload = Compressible(1000);
    std::string wrapped(compressBound(payload.size()), '\0');
    // Goes in as the capacity of the buffer and comes back as the number of bytes written, which
    // is why the string is resized afterwards.
    uLongf length = wrapped.size();
    ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(wrapped.data()), &length,
                  reinterpret_cast<const Bytef*>(payload.data()), payload.size(), 9),
        Z_OK);
    wrapped.resize(length);

    const SOutput unpacked = Decompress(wrapped);
    EXPECT_FALSE(unpacked.ok);
    EXPECT_FALSE(unpacked.hasBlock);
    const auto records = capture.Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].text, "inflate failed");
    // -3 is zlib's Z_DATA_ERROR, the answer to a header that isn't gzip.
    EXPECT_EQ(records[0].params, (std::vector<std::pair<std::string, std::string>>{{"ret", "-3"}}));
    // Both front ends log the same text, so the source file of the record is what shows that the
    // right one reported it.
    EXPECT_NE(records[0].file.find(Front().sourceFile), std::string::npos) << records[0].file;
}

TEST_P(GZip, CutStreamKeepsItsDecodedPrefix)
{
    const std::string payload = RandomBytes(100000);
    const std::string member = Compress(payload).bytes;
    // Random bytes barely shrink, so half of the member still holds roughly 50000 of the 100000
    // bytes, well above the 16384 checked below. Unlike a bad header or a passed limit, a cut
    // stream keeps what was decoded, although ok is false.
    const SOutput unpacked = Decompress(member.substr(0, member.size() / 2));
    EXPECT_FALSE(unpacked.ok);
    EXPECT_GT(unpacked.bytes.size(), 16384u);
    EXPECT_EQ(unpacked.bytes, payload.substr(0, unpacked.bytes.size()));
}

TEST_P(GZip, OnlyTheFirstMemberIsDecoded)
{
    for (const std::size_t size : {std::size_t{100}, std::size_t{16384}}) {
        const std::string first = Compressible(size);
        // The bytes behind the first member must neither be appended to the output nor turn the
        // result into a failure.
        const SOutput unpacked = Decompress(Compress(first).bytes + Compress("second member").bytes);
        EXPECT_TRUE(unpacked.ok) << size;
        EXPECT_EQ(unpacked.bytes, first) << size;
    }
}

// Even an empty payload has a gzip header and trailer, so zero bytes of input are a failure and
// not an empty success.
TEST_P(GZip, EmptyInputFails)
{
    const SOutput unpacked = Decompress("");
    EXPECT_FALSE(unpacked.ok);
    EXPECT_TRUE(unpacked.bytes.empty());
}

TEST_P(GZip, LevelIsPassedToZlib)
{
    const std::string payload = Compressible(200000);
    const SOutput stored = Compress(payload, 0);
    const SOutput best = Compress(payload, 9);
    ASSERT_TRUE(stored.ok);
    ASSERT_TRUE(best.ok);
    // Level 0 stores the data uncompressed, so framing makes the member longer than its payload.
    // Level 9 must come out at less than a tenth of that. If the level were ignored the two sizes
    // would be equal and the second check would fail.
    EXPECT_GT(stored.bytes.size(), payload.size());
    EXPECT_LT(best.bytes.size() * 10, stored.bytes.size());
    EXPECT_EQ(Decompress(stored.bytes).bytes, payload);
}

// zlib takes levels from -1 to 9 and answers 42 with Z_STREAM_ERROR, the -2 in the expected text.
// The failure comes before there is output, so no block is returned.
TEST_P(GZip, BadLevelFailsAtInit)
{
    const CLogCapture capture(Level::Error);
    const SOutput packed = Compress("abc", 42);
    EXPECT_FALSE(packed.ok);
    EXPECT_FALSE(packed.hasBlock);
    EXPECT_EQ(capture.Texts(),
        std::vector<std::string>{"deflateInit failed (Expected: (ret) != (0), actual: -2 vs 0)"});
}

TEST_P(GZip, OutputPastTheLimitFailsEmpty)
{
    const CLogCapture capture(Level::Error);
    const std::string zeros(1 << 20, '\0');
    const std::string member = Compress(zeros).bytes;
    // Makes sure that a tiny input stands for a large output: under 2 KiB of member unpacks to 1
    // MiB, sixteen times the limit used next.
    ASSERT_LT(member.size(), 2048u);

    const SOutput limited = Decompress(member, 64 * 1024);
    EXPECT_FALSE(limited.ok);
    EXPECT_FALSE(limited.hasBlock);
    ASSERT_EQ(capture.Records().size(), 1u);
    EXPECT_EQ(capture.Records()[0].text, "inflate failed");
    ASSERT_EQ(capture.Records()[0].params.size(), 1u);
    EXPECT_EQ(capture.Records()[0].params[0].first, "ret");

    // The same member decodes under the default limit, which shows that the limit and not the data
    // caused the failure above.
    const SOutput whole = Decompress(member);
    EXPECT_TRUE(whole.ok);
    EXPECT_EQ(whole.bytes, zeros);
}

// The limit is inclusive: 49152 bytes pass with a limit of 49152 and fail with 49151, leaving no
// partial output.
TEST_P(GZip, OutputOfExactlyTheLimitPasses)
{
    const std::string payload = Compressible(3 * 16384);
    const std::string member = Compress(payload).bytes;
    const SOutput exact = Decompress(member, static_cast<uint32_t>(payload.size()));
    EXPECT_TRUE(exact.ok);
    EXPECT_EQ(exact.bytes, payload);
    const SOutput under = Decompress(member, static_cast<uint32_t>(payload.size() - 1));
    EXPECT_FALSE(under.ok);
    EXPECT_TRUE(under.bytes.empty());
}

// The resident size in bytes that /proc/self/status gives for the field, 0 when unknown.
uint64_t StatusBytes(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // Comparing the colon too keeps a longer field name from matching. stoull skips the blanks
        // and stops at the unit, so "VmHWM:  1234 kB" gives 1234 * 1024 = 1263616.
        if (line.compare(0, field.size() + 1, field + ":") == 0)
            return std::stoull(line.substr(field.size() + 1)) * 1024;
    }
    return 0;
}

// The peak resident size starts again from the current one.
bool ResetPeakResidentSize()
{
    std::ofstream clear("/proc/self/clear_refs");
    // Writing 5 to clear_refs makes Linux set VmHWM back to the current resident size.
    clear << "5";
    // The stream buffers the text, so a refusal by the kernel shows in its state only after the
    // flush.
    clear.flush();
    return static_cast<bool>(clear);
}

// Decoding into a buffer that doubles and is then copied holds about twice the output at
// its peak; growing the final buffer holds the output and at most one step more.
TEST(GZipMemory, DecompressionPeaksAtAboutItsOutput)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator keeps freed blocks resident";
#endif
    constexpr uint32_t kSize = 64u * 1024 * 1024;
    gemk::common::gzip::Result member;
    {
        // The scope frees the 64 MiB source before the baseline is read, leaving just the
        // compressed member alive.
        const std::string zeros(kSize, '\0');
        member = gemk::common::gzip::Compress(zeros.data(), kSize, 9);
    }
    ASSERT_TRUE(member.ok);
    // The reset must follow the compression, whose own peak would otherwise still stand in VmHWM
    // and hide that of the decoder.
    if (!ResetPeakResidentSize() || StatusBytes("VmHWM") == 0)
        GTEST_SKIP() << "the peak resident size cannot be reset here";
    const uint64_t before = StatusBytes("VmRSS");
    const gemk::common::gzip::Result output = gemk::common::gzip::Decompress(member.data.get(), member.size, kSize);
    const uint64_t peak = StatusBytes("VmHWM");
    ASSERT_TRUE(output.ok);
    ASSERT_EQ(output.size, kSize);
    // The allowance is 80 MiB for an output of 64 MiB. That leaves room for a growth step, while
    // doubling and copying would need about 128 MiB.
    EXPECT_LT(peak - before, uint64_t{kSize} * 5 / 4) << "peak " << peak << ", before " << before;
}

} // namespace
