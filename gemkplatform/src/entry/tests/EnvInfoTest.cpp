/*
 * Checks the property texts and hashes that EnvInfo reports, against a scripted list of network
 * adapters instead of the machine's own. The adapters are put in place before the EnvInfo is made,
 * because it takes its values at construction. The expected program name comes from the running
 * test binary.
 */
#include "gemkplatform/src/entry/EnvInfo.h"

#include "platform/os/Folders.h"
#include "platform/os/tests/ScopedAdapters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using gemk::EnvInfo;
using gemk::EnvInfoGeneric;
using platform::os::test::CScopedAdapters;

// For "/a/b" rfind gives 2 and the result is "b". Without a slash npos + 1 wraps to 0, which keeps
// the whole path.
std::string ProgramFileName()
{
    const std::string path = platform::os::GetModulePath();
    return path.substr(path.rfind('/') + 1);
}

TEST(EnvInfoTest, PlatformAndPropertiesThatHoldNothing)
{
    const CScopedAdapters adapters({});
    const EnvInfo<1> info;
    EXPECT_EQ(info.GetProperty(EnvInfoGeneric::Platform), "win32");
    for (int32_t property : {1, 2, 5, -1, 7})
        EXPECT_EQ(info.GetProperty(property), "unknown") << property;
    // EnvInfo<0> does not know even the executable name, which EnvInfo<1> answers.
    EXPECT_EQ(EnvInfo<0>().GetProperty(EnvInfoGeneric::ExecutableName), "unknown");
}

TEST(EnvInfoTest, ExecutableNameIsTheProgramFileName)
{
    const CScopedAdapters adapters({});
    const EnvInfo<1> info;
    EXPECT_EQ(info.GetProperty(EnvInfoGeneric::ExecutableName), ProgramFileName());
    // The literal ties the test to its binary's name: renaming the build target means changing it
    // here.
    EXPECT_EQ(info.GetProperty(EnvInfoGeneric::ExecutableName), "gemkplatform_src_entry_tests");
}

TEST(EnvInfoTest, AddressOfTheFirstAdapterInUpperCaseWithLeadingZeros)
{
    // The first entry is flagged true and must be passed over, although it leads the list; of the
    // other two, the earlier wins.
    const CScopedAdapters adapters({{"lo", true, {0, 0, 0, 0, 0, 0}},
        {"eth0", false, {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}}, {"eth1", false, {0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF}}});
    const EnvInfo<1> info;
    EXPECT_EQ(info.GetProperty(EnvInfoGeneric::MacAddress), "00:1A:2B:3C:4D:5E");
    // The id is the address directly followed by the file name, with no separator.
    EXPECT_EQ(info.GetProperty(EnvInfoGeneric::Uid), "00:1A:2B:3C:4D:5E" + ProgramFileName());
}

TEST(EnvInfoTest, NoReadableAdapterGivesAnEmptyAddress)
{
    const CScopedAdapters adapters({{"eth0", false, {1, 2, 3, 4, 5, 6}}}, false);
    const EnvInfo<1> info;
    EXPECT_EQ(info.GetProperty(EnvInfoGeneric::MacAddress), "");
    // With an empty address in front, only the executable name remains of the id.
    EXPECT_EQ(info.GetProperty(EnvInfoGeneric::Uid), info.GetProperty(EnvInfoGeneric::ExecutableName));
}

TEST(EnvInfoTest, ValuesAreFixedWhenMade)
{
    const CScopedAdapters adapters({{"eth0", false, {1, 2, 3, 4, 5, 6}}});
    const EnvInfo<1> info;
    // An address read on demand would now come out as 06:05:04:03:02:01.
    CScopedAdapters::Set({{"eth0", false, {6, 5, 4, 3, 2, 1}}});
    EXPECT_EQ(info.GetProperty(EnvInfoGeneric::MacAddress), "01:02:03:04:05:06");
}

TEST(EnvInfoTest, HashIsTheSha1OfThePropertyText)
{
    const CScopedAdapters adapters({{"eth0", false, {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}}});
    const EnvInfo<1> info;
    // SHA-1 of the seven bytes "unknown", and of "win32".
    EXPECT_EQ(info.GetPropertyHash(2), "50d8b4a941c26b89482c94ab324b5a274f9ced66");
    EXPECT_EQ(info.GetPropertyHash(EnvInfoGeneric::Platform), "d09fffb5db2d7f631ba43ccc256617b444056d2e");
    // Only the form is checked here: the 20 bytes of a SHA-1 make 40 lower-case hex digits.
    for (int32_t property : {0, 3, 4, 6, 99}) {
        const std::string hash = info.GetPropertyHash(property);
        EXPECT_EQ(hash.size(), 40u);
        EXPECT_EQ(hash.find_first_not_of("0123456789abcdef"), std::string::npos) << hash;
    }
}

} // namespace
