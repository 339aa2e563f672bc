/*
 * Checks how a text value is stored in a key string of fixed capacity, and how
 * project/assetprofiles.xml gives the current profile and the chains of references between
 * profiles. The profiles are read once and kept, so the fixture destroys them around a test, and a
 * test writes its file before it first asks for them.
 */
#include "engine/res/ProjectProfiles.h"

#include "engine/fs/tests/FsTestSupport.h"
#include "engine/res/tests/ResTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

namespace {

using namespace zj::res;
using namespace zj::res::test;
using zj::fs::test::CLogWatch;
using zj::fs::test::LogLine;

class ReadKeyStringValueTest : public ::testing::Test {};

TEST_F(ReadKeyStringValueTest, ValueOf87BytesIsStoredWholeWithoutMessage)
{
    // 87 bytes and the terminator fill the capacity of 88 exactly.
    const std::string value(87, 'v');
    CLogWatch log;
    CAssetKey key;
    ReadKeyStringValue(value, key);
    EXPECT_EQ(Text(key), value);
    EXPECT_EQ(key.GetCapacity(), 88);
    EXPECT_EQ(log.Text(), "");
}

TEST_F(ReadKeyStringValueTest, ValueOf88BytesIsReportedAndCut)
{
    const std::string value(88, 'v');
    CLogWatch log;
    CAssetKey key;
    ReadKeyStringValue(value, key);
    EXPECT_EQ(Text(key), value.substr(0, 87));
    // The message has the full value, although the key keeps 87 bytes of it.
    EXPECT_EQ(log.Count(LogLine("xml", 3, "String length '" + value + "' is too long, must be 88 chars")), 1);
    EXPECT_EQ(log.Count("cut"), 0); // one report, not a second one from the key string
}

TEST_F(ReadKeyStringValueTest, CutNeverSplitsAUtf8Character)
{
    // A plain cut at 87 would keep the first byte of the two-byte character, so the key has to
    // stop at 86.
    const std::string value = std::string(86, 'v') + "\xC3\xA9" + "tail"; // an e with acute at bytes 86-87
    CAssetKey key;
    ReadKeyStringValue(value, key);
    EXPECT_EQ(Text(key), std::string(86, 'v'));
}

TEST_F(ReadKeyStringValueTest, ValueIsTakenByLengthNotByTerminator)
{
    const std::string text = "abcdef";
    CAssetKey key;
    // The view ends at c while the bytes behind it go on with def, so reading up to a terminator
    // would store too much.
    ReadKeyStringValue(std::string_view(text.data(), 3), key);
    EXPECT_EQ(Text(key), "abc");
}

// Each test works in a folder of its own as the current folder.
class ProfilesTest : public zj::fs::test::CFolderTest {
protected:
    void SetUp() override
    {
        ASSERT_EQ(::chdir(m_folder.c_str()), 0);
        DestroyProjectProfiles();
    }
    void TearDown() override
    {
        DestroyProjectProfiles();
        CFolderTest::TearDown();
    }

    // Call this before GetProjectProfiles in a test, since what was read earlier is not replaced
    // by a new file.
    void WriteProfiles(const std::string& body)
    {
        zj::fs::test::MakeFolder(PathOf("project"));
        zj::fs::test::WriteText(PathOf("project/assetprofiles.xml"), Xml(body));
    }

    static std::vector<std::string> Chain(const std::string& profile)
    {
        std::vector<std::string> names;
        for (const CAssetKey& name : GetProjectProfiles().GetProfileChain(Key(profile)))
            names.push_back(Text(name));
        return names;
    }
};

using Names = std::vector<std::string>;

TEST_F(ProfilesTest, WithoutTheFileEverythingIsEmpty)
{
    EXPECT_FALSE(GetProjectProfiles().IsRead());
    EXPECT_EQ(Text(GetProjectProfiles().GetCurrentProfile()), "");
    EXPECT_EQ(Chain("a"), Names{});
}

TEST_F(ProfilesTest, ChainsFollowReferences)
{
    WriteProfiles("<Profiles current_profile='a'>"
                  "<profile name='a' reference='b'/><profile name='b' reference='c'/><profile name='c'/>"
                  "<profile name='d' reference='x'/>"
                  "<profile name='e' reference='f'/><profile name='e' reference='g'/>"
                  "<other name='f' reference='q'/>"
                  "</Profiles>");
    EXPECT_TRUE(GetProjectProfiles().IsRead());
    EXPECT_EQ(Text(GetProjectProfiles().GetCurrentProfile()), "a");
    // The name asked for leads its own chain, even when the file has no entry for it, as with
    // nowhere. A referenced name without an entry, such as x, is still listed and ends the chain.
    EXPECT_EQ(Chain("a"), (Names{"a", "b", "c"}));
    EXPECT_EQ(Chain("b"), (Names{"b", "c"}));
    EXPECT_EQ(Chain("d"), (Names{"d", "x"}));
    EXPECT_EQ(Chain("nowhere"), (Names{"nowhere"}));
    EXPECT_EQ(Chain("e"), (Names{"e", "f"})); // the first of two equal names, and no "other"
}

TEST_F(ProfilesTest, CyclesStopAtTheFirstNameAlreadyInTheChain)
{
    WriteProfiles("<Profiles><profile name='a' reference='b'/><profile name='b' reference='a'/>"
                  "<profile name='s' reference='s'/></Profiles>");
    EXPECT_EQ(Chain("a"), (Names{"a", "b"}));
    EXPECT_EQ(Chain("b"), (Names{"b", "a"}));
    // A profile that refers to itself is listed once.
    EXPECT_EQ(Chain("s"), (Names{"s"}));
}

TEST_F(ProfilesTest, MalformedFileKeepsWhatWasReadBeforeTheFault)
{
    // The text breaks off inside the second profile's name. The b in the chain comes from the
    // reference in the first one, which was complete.
    WriteProfiles("<Profiles current_profile='a'><profile name='a' reference='b'/><profile name='b");
    EXPECT_TRUE(GetProjectProfiles().IsRead());
    EXPECT_EQ(Text(GetProjectProfiles().GetCurrentProfile()), "a");
    EXPECT_EQ(Chain("a"), (Names{"a", "b"}));
}

TEST_F(ProfilesTest, NamesAreCaseSensitive)
{
    // Neither the attribute nor the element matches in this spelling, so a is known only as the
    // name asked for and its reference to b is not followed.
    WriteProfiles("<Profiles CURRENT_PROFILE='a'><Profile name='a' reference='b'/></Profiles>");
    EXPECT_EQ(Text(GetProjectProfiles().GetCurrentProfile()), "");
    EXPECT_EQ(Chain("a"), (Names{"a"}));
}

} // namespace
