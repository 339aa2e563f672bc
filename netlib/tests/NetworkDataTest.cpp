/*
 * Checks how NetworkData owns, shares and gives up its bytes, and how NetworkDataNoCopy lends out
 * the caller's. Owned bytes are copied in once and then shared by reference count, so copies and
 * adopted buffers point at one block, and a move empties its source. The empty buffer, with a null
 * pointer and size 0, is kept apart from a block of size 0: Adopt turns the second into the first,
 * while copy assignment keeps it. Where a null text may be reported, the log is captured and
 * compared as well.
 */
#include "netlib/src/NetworkData.h"
#include "netlib/tests/BufferBytes.h"
#include "gemkplatform/tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using gemk::log::Level;
using gemk::testing::CLogCapture;
using netlib::NetworkData;
using netlib::NetworkDataNoCopy;
using netlib::testing::Bytes;

void ExpectEmpty(const NetworkData& data)
{
    EXPECT_FALSE(data.data);
    EXPECT_EQ(data.size, 0u);
}

struct SEmptyCase {
    const char* name;
    std::function<void(NetworkData&)> replace;
    // The exact messages expected, in order. An empty list asserts silence: null bytes with a size
    // of 4 pass without a message, whereas a null text is reported.
    std::vector<std::string> checks;
};

class NetworkDataEmpty : public testing::TestWithParam<SEmptyCase> {};

TEST_P(NetworkDataEmpty, ReplacementGivesTheEmptyBuffer)
{
    const CLogCapture capture(Level::Check);
    NetworkData data("old");
    GetParam().replace(data);
    ExpectEmpty(data);
    EXPECT_EQ(capture.Texts(), GetParam().checks);
}

INSTANTIATE_TEST_SUITE_P(Cases, NetworkDataEmpty,
    testing::Values(SEmptyCase{"EmptyText", [](NetworkData& d) { d.SetData(""); }, {}},
        SEmptyCase{"NullText", [](NetworkData& d) { d.SetData(static_cast<const char*>(nullptr)); },
            {"nullptr is not acceptable in SetData(const char*) (Expected: _cstr != nullptr)"}},
        SEmptyCase{"SizeZero", [](NetworkData& d) { d.SetData("abc", 0); }, {}},
        SEmptyCase{"NullBytes", [](NetworkData& d) { d.SetData(nullptr, 4); }, {}},
        SEmptyCase{"EmptyString", [](NetworkData& d) { d = std::string(); }, {}},
        SEmptyCase{"AdoptEmpty", [](NetworkData& d) { d.Adopt(NetworkData()); }, {}},
        SEmptyCase{"AdoptBlockOfSizeZero",
            [](NetworkData& d) {
                // Allocate(0) gives a block whose pointer is set although its size is 0; the
                // assertion makes sure that Adopt really meets this case.
                NetworkData zero;
                zero.Allocate(0);
                ASSERT_TRUE(zero.data);
                d.Adopt(zero);
            },
            {}},
        SEmptyCase{"MovedFrom", [](NetworkData& d) { NetworkData taken(std::move(d)); }, {}}),
    [](const testing::TestParamInfo<SEmptyCase>& info) { return std::string(info.param.name); });

TEST(NetworkData, CopyAssignmentKeepsABlockOfSizeZero)
{
    NetworkData zero;
    zero.Allocate(0);
    NetworkData copy("old");
    copy = zero;
    EXPECT_EQ(copy.data, zero.data);
    EXPECT_EQ(copy.size, 0u);
}

TEST(NetworkData, AdoptSharesABlockWithBytes)
{
    const NetworkData source("abc");
    NetworkData target;
    target.Adopt(source);
    EXPECT_EQ(target.data, source.data);
    EXPECT_EQ(target.size, 3u);
}

TEST(NetworkData, StringStopsAtItsFirstZeroByte)
{
    // The length is passed because the literal alone would end at its zero byte, and the string
    // would be "ab" before NetworkData is involved.
    const std::string text("ab\0cd", 5);
    EXPECT_EQ(Bytes(NetworkData(text)), "ab");
    NetworkData assigned;
    assigned = text;
    EXPECT_EQ(Bytes(assigned), "ab");
    // Pointer and size carry binary data.
    EXPECT_EQ(Bytes(NetworkData(text.data(), 5)), text);
}

TEST(NetworkData, CopiesTheCallersBytes)
{
    char bytes[] = "abc";
    const NetworkData data(bytes, 3);
    bytes[0] = 'x';
    EXPECT_EQ(Bytes(data), "abc");
    EXPECT_NE(data.data.get(), reinterpret_cast<uint8_t*>(bytes));
}

TEST(NetworkData, SetDataFromItsOwnBytes)
{
    NetworkData data("abcdef");
    // The source lies inside the block being replaced, so the new bytes must be copied before the
    // old block is released. Offset 2 and size 3 of "abcdef" give "cde".
    data.SetData(data.data.get() + 2, 3);
    EXPECT_EQ(Bytes(data), "cde");
}

TEST(NetworkData, AllocateGivesZeroBytes)
{
    NetworkData data("old");
    data.Allocate(5);
    EXPECT_EQ(Bytes(data), std::string(5, '\0'));
}

TEST(NetworkData, MoveLeavesTheSourceEmpty)
{
    NetworkData source("abc");
    NetworkData constructed(std::move(source));
    ExpectEmpty(source);
    EXPECT_EQ(Bytes(constructed), "abc");

    NetworkData assigned;
    assigned = std::move(constructed);
    ExpectEmpty(constructed);
    EXPECT_EQ(Bytes(assigned), "abc");
}

TEST(NetworkData, ToStringKeepsZeroBytes)
{
    const char bytes[] = {'a', '\0', 'b'};
    EXPECT_EQ(NetworkData::ToString(NetworkData(bytes, 3)), std::string(bytes, 3));
    EXPECT_EQ(NetworkData::ToString(NetworkData()), "");
}

TEST(NetworkData, HexStringOfBytes)
{
    const uint8_t bytes[] = {0x00, 0xAB, 0xFF};
    EXPECT_EQ(netlib::ToHexString(NetworkData(bytes, 3)), "00abff");
    EXPECT_EQ(netlib::ToHexString(NetworkData()), "");
}

TEST(NetworkData, CopiesShareOneBlockAcrossThreads)
{
    const NetworkData source("shared");
    {
        const NetworkData copy = source;
        EXPECT_EQ(copy.data.get(), source.data.get());
        EXPECT_EQ(source.data.use_count(), 2);
    }
    // Eight threads each copy and move 20000 times, all touching one reference count. After the
    // joins it must be back at 1; a lost update would leave it off.
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&source] {
            for (int i = 0; i < 20000; ++i) {
                NetworkData copy = source;
                NetworkData moved(std::move(copy));
                ASSERT_EQ(moved.data.get(), source.data.get());
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(source.data.use_count(), 1);
    EXPECT_EQ(Bytes(source), "shared");
}

TEST(NetworkDataNoCopy, BufferShowsChangesToTheCallersBytes)
{
    char bytes[] = "abc";
    // The view holds the caller's own address, so the array has to outlive it, and a later write
    // shows through: "abc" becomes "xbc".
    const NetworkDataNoCopy borrowed(bytes, 3);
    const NetworkData view = borrowed.ToNetworkData();
    EXPECT_EQ(view.data.get(), reinterpret_cast<uint8_t*>(bytes));
    bytes[0] = 'x';
    EXPECT_EQ(Bytes(view), "xbc");
}

TEST(NetworkDataNoCopy, BorrowsATextUpToItsEnd)
{
    const char* text = "hello";
    const NetworkData view = NetworkDataNoCopy(text).ToNetworkData();
    EXPECT_EQ(view.data.get(), reinterpret_cast<const uint8_t*>(text));
    EXPECT_EQ(view.size, 5u);
}

TEST(NetworkDataNoCopy, NothingBorrowedGivesTheEmptyBuffer)
{
    const CLogCapture capture(Level::Check);
    ExpectEmpty(NetworkDataNoCopy(static_cast<const char*>(nullptr)).ToNetworkData());
    ExpectEmpty(NetworkDataNoCopy("").ToNetworkData());
    ExpectEmpty(NetworkDataNoCopy("abc", 0).ToNetworkData());
    ExpectEmpty(NetworkDataNoCopy().ToNetworkData());
    // Four ways of borrowing nothing give one message: only the null text is reported, while the
    // empty text, the size 0 and the default object pass silently.
    EXPECT_EQ(capture.Texts(),
        std::vector<std::string>{"nullptr is not acceptable in NetworkDataNoCopy(const char*) (Expected: _cstr != nullptr)"});
}

} // namespace
