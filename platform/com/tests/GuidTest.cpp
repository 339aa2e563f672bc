// CoCreateGuid over the kernel's random source and over the test source.
#include "platform/com/Guid.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace platform {
namespace {

TEST(CoCreateGuid, SystemGuidsAreVersion4WithTheVariantBitsAndAllDiffer)
{
    std::set<std::string> seen;
    unsigned ored = 0;
    for (int i = 0; i < 256; ++i) {
        GUID guid{};
        ASSERT_EQ(CoCreateGuid(&guid), S_OK);
        // The top four bits of Data3 hold the version, so 0x4ABC shifted by 12 gives 4.
        EXPECT_EQ(guid.Data3 >> 12, 4u) << GuidToString(guid);
        // The variant is the top two bits, binary 10, which allows first bytes from 0x80 to 0xBF.
        EXPECT_EQ(guid.Data4[0] & 0xC0u, 0x80u) << GuidToString(guid);
        // A bit that is random stays clear through 256 rounds with a chance of 2 to the power
        // -256, so a zero in the result means a stuck bit.
        ored |= guid.Data1;
        seen.insert(GuidToString(guid));
    }
    EXPECT_EQ(seen.size(), 256u);
    EXPECT_EQ(ored, 0xFFFFFFFFu) << "every bit of Data1 is random";
}

TEST(CoCreateGuid, NullGuidIsRefused)
{
    EXPECT_EQ(CoCreateGuid(nullptr), E_POINTER);
}

TEST(CoCreateGuid, TestSourcesAnswerInPlaceOfTheSystemAndNest)
{
    const GUID fixed{0x01020304, 0x0506, 0x0708, {9, 10, 11, 12, 13, 14, 15, 16}};
    GUID guid{};
    {
        const test::CScopedGuidSource outer(test::CScopedGuidSource::Fixed(fixed));
        ASSERT_EQ(CoCreateGuid(&guid), S_OK);
        EXPECT_EQ(guid, fixed) << "a fixed GUID keeps its bits";
        {
            // The inner source answers until its scope closes; then the outer one must be back, as
            // the next call outside checks.
            const test::CScopedGuidSource inner(test::CScopedGuidSource::Failing());
            GUID untouched = fixed;
            EXPECT_EQ(CoCreateGuid(&untouched), E_FAIL);
            EXPECT_EQ(static_cast<uint32_t>(E_FAIL), 0x80004005u);
        }
        ASSERT_EQ(CoCreateGuid(&guid), S_OK);
        EXPECT_EQ(guid, fixed);
    }
    ASSERT_EQ(CoCreateGuid(&guid), S_OK);
    EXPECT_NE(guid, fixed);
    EXPECT_EQ(guid.Data3 >> 12, 4u);
}

} // namespace
} // namespace platform
