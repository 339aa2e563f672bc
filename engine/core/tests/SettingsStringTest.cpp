/*
 * Checks the pool that CSettingsRefCountedConstString keeps for the whole process: equal texts
 * share one string, and a string nobody references stays pooled until a release sets off a
 * collection. The fixture collects first and records the bytes still in use, so the tests state
 * their byte counts relative to that base. Most tests fill the pool through a CSettingsGroup,
 * whose attributes hold the references, then drop or replace values. Whether a collection ran is
 * read from the byte counters and from the engine log.
 */
#include "engine/core/SettingsString.h"

#include "engine/core/SettingsGroup.h"
#include "engine/core/tests/SettingsTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using zj::core::CSettingsGroup;
using zj::core::CSettingsRefCountedConstString;
using zj::test::Key;

// A value of exactly length bytes, different for every index.
std::string Value(int index, size_t length)
{
    std::string text = "value " + std::to_string(index) + " ";
    // Pads with dots or cuts. The index survives only if length leaves room for it, which the
    // lengths of 100 and more used here do.
    text.resize(length, '.');
    return text;
}

std::string Line(const char* phase, uint32_t bytes)
{
    return "[core][0]: CSettingsRefCountedConstString strings gc " + std::string(phase) +
           ". bytes: " + std::to_string(bytes) + "\n";
}

// Starts every test with a pool that holds only referenced strings.
class SettingsStringPool : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Earlier tests leave unreferenced strings behind, up to 4096 bytes of them, which would
        // shift every count below.
        CSettingsRefCountedConstString::Collect();
        m_baseBytes = CSettingsRefCountedConstString::GetPoolBytes();
        ASSERT_EQ(m_baseBytes, CSettingsRefCountedConstString::GetReferencedBytes());
        // The bound keeps the ten percent test valid: its six released values are 606 bytes, still
        // over 10 % of 512 + 5050.
        ASSERT_LT(m_baseBytes, 512u);
    }

    uint32_t m_baseBytes = 0;
};

TEST_F(SettingsStringPool, EqualTextsShareOneStringAndCountBytesOnce)
{
    const auto* first = CSettingsRefCountedConstString::Intern("same");
    const auto* second = CSettingsRefCountedConstString::Intern("same");
    EXPECT_EQ(first, second);
    // Intern alone takes no reference; only a CSettingsStringRef or an attribute does.
    EXPECT_EQ(first->GetUseCount(), 0u);
    // Four characters and the terminator, counted once for both calls.
    EXPECT_EQ(CSettingsRefCountedConstString::GetPoolBytes(), m_baseBytes + 5);
    {
        zj::core::CSettingsStringRef a(first);
        zj::core::CSettingsStringRef b(second);
        EXPECT_EQ(first->GetUseCount(), 2u);
        EXPECT_EQ(CSettingsRefCountedConstString::GetReferencedBytes(), m_baseBytes + 5);
    }
    // The raw pointer is still usable at a count of zero because so small a pool is not collected
    // on release.
    EXPECT_EQ(first->GetUseCount(), 0u);
    EXPECT_EQ(CSettingsRefCountedConstString::GetReferencedBytes(), m_baseBytes);
    const auto* longer = CSettingsRefCountedConstString::Intern(std::string(40, 'l'));
    EXPECT_EQ(longer, CSettingsRefCountedConstString::Intern(std::string(40, 'l')));
    EXPECT_NE(longer, CSettingsRefCountedConstString::Intern(std::string(41, 'l')));
}

TEST_F(SettingsStringPool, ReleasesUpTo4096BytesNeverCollect)
{
    const zj::test::CLogTail log;
    const uint32_t room = 4096 - m_baseBytes;
    {
        CSettingsGroup node(Key("node"));
        // Values of 128 bytes each (127 characters and the terminator), the rest in one value.
        int index = 0;
        for (uint32_t used = 0; used < room; ++index) {
            // The last value takes whatever is left once less than 256 bytes remain, so it has 128
            // to 255 bytes and is never too short for its index. With a base of 100, room is 3996:
            // 30 values of 128 make 3840 and the last one takes 156.
            const uint32_t bytes = room - used >= 2 * 128 ? 128 : room - used;
            node.AddAttribute(Key("k" + std::to_string(index)), Value(index, bytes - 1));
            used += bytes;
        }
        ASSERT_EQ(CSettingsRefCountedConstString::GetPoolBytes(), 4096u);
    }
    // The group has released every value, yet a pool of exactly 4096 bytes keeps them all.
    EXPECT_EQ(CSettingsRefCountedConstString::GetPoolBytes(), 4096u);
    EXPECT_EQ(CSettingsRefCountedConstString::GetReferencedBytes(), m_baseBytes);
    EXPECT_FALSE(log.Contains("strings gc"));
}

TEST_F(SettingsStringPool, OneReleasePastTenPercentUnusedCollects)
{
    // 50 values of 101 bytes: with 5 released 10 % are unused, with the sixth 12 %.
    CSettingsGroup node(Key("node"));
    for (int i = 0; i < 50; ++i)
        node.AddAttribute(Key("k" + std::to_string(i)), Value(i, 100));
    const uint32_t full = CSettingsRefCountedConstString::GetPoolBytes();
    ASSERT_EQ(full, m_baseBytes + 50 * 101);
    for (int i = 0; i < 5; ++i)
        node.RemoveAttribute(Key("k" + std::to_string(i)));
    EXPECT_EQ(CSettingsRefCountedConstString::GetPoolBytes(), full);

    const zj::test::CLogTail log;
    node.RemoveAttribute(Key("k5"));
    // The collection removes all six unreferenced values, not just the one released last.
    EXPECT_EQ(CSettingsRefCountedConstString::GetPoolBytes(), full - 6 * 101);
    EXPECT_EQ(CSettingsRefCountedConstString::GetReferencedBytes(), full - 6 * 101);
    const std::string text = log.Text();
    const size_t start = text.find(Line("start", full));
    const size_t end = text.find(Line("end", full - 6 * 101));
    EXPECT_NE(start, std::string::npos) << text;
    EXPECT_NE(end, std::string::npos) << text;
    EXPECT_LT(start, end);
    EXPECT_EQ(node.GetAttribute(Key("k6")), Value(6, 100));
}

// The old value's last reference goes while the pool is mostly unused: the collection
// this starts must not take the new value with it.
TEST_F(SettingsStringPool, SetAttributeKeepsTheNewValueThroughACollection)
{
    CSettingsGroup node(Key("node"));
    node.AddAttribute(Key("big"), std::string(5000, 'o'));
    const zj::test::CLogTail log;
    node.SetAttribute(Key("big"), "new value");
    EXPECT_TRUE(log.Contains("strings gc end"));
    EXPECT_EQ(node.GetAttribute(Key("big")), "new value");
    // Intern finds the pooled string without adding a reference, so the count of 1 is the
    // attribute's own.
    EXPECT_EQ(CSettingsRefCountedConstString::Intern("new value")->GetUseCount(), 1u);
    EXPECT_EQ(CSettingsRefCountedConstString::GetPoolBytes(), m_baseBytes + 10);
}

TEST_F(SettingsStringPool, SetAttributeToTheSameTextKeepsIt)
{
    CSettingsGroup node(Key("node"));
    node.AddAttribute(Key("k"), "same text");
    // An interned string nobody holds yet leaves most of the pool unused, so any drop
    // of a use count to zero now collects.
    CSettingsRefCountedConstString::Intern(std::string(5000, 'u'));
    const auto* pooled = CSettingsRefCountedConstString::Intern("same text");
    const zj::test::CLogTail log;
    // The argument refers to the pooled text itself, as the address check at the end shows. If the
    // old reference were dropped before the new one is taken, the count would reach zero and a
    // collection could free the text while it is in use.
    node.SetAttribute(Key("k"), node.GetAttribute(Key("k")));
    node.SetAttribute(Key("k"), "same text");
    EXPECT_FALSE(log.Contains("strings gc"));
    EXPECT_EQ(node.GetAttribute(Key("k")), "same text");
    EXPECT_EQ(pooled->GetUseCount(), 1u);
    EXPECT_EQ(&node.GetAttribute(Key("k")), &pooled->GetText());
}

} // namespace
