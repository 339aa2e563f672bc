/*
 * Checks how GUI and sound descriptions pick their values out of an XML profile, and how sound
 * group names map to 8-bit codes and back. Load wraps the given attributes in a small document
 * with one profile, runs it through the XML loader and hands back the filled description. The
 * sound tests make a folder of their own the current folder, because custom groups come from a
 * file under properties. Groups outlive a single call, so they are destroyed before and after a
 * test.
 */
#include "engine/res/GuiAssetDesc.h"
#include "engine/res/SoundAssetDesc.h"
#include "engine/res/SoundGroups.h"
#include "engine/res/XmlAssetLoader.h"

#include "engine/fs/tests/FsTestSupport.h"
#include "engine/res/tests/ResTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>

namespace {

using namespace zj::res;
using namespace zj::res::test;
using zj::fs::test::CLogWatch;
using zj::fs::test::LogLine;

// The type serves both as the key and as the element name, so it must be a valid XML name. The id
// goes ahead of the given attributes, which keeps them from being reset when the wanted profile is
// matched. The load result is checked with EXPECT, since ASSERT cannot be used in a function that
// returns a value.
template <typename Desc>
std::unique_ptr<Desc> Load(const std::string& type, const std::string& profile)
{
    const CAssetKey wanted = Key("xj");
    auto desc = std::make_unique<Desc>(Key(type), EmptyKey(), &wanted);
    const std::string document = Xml("<" + type + " id='a'><profile id='xj' " + profile + "/></" + type + ">");
    EXPECT_EQ(CXmlAssetLoader::Load(BlockOf(document), desc.get()), zj::core::kResultOk);
    return desc;
}

TEST(GuiAssetDesc, KeepsItsTwoFilesAndIgnoresTheRest)
{
    auto desc = Load<CGuiAssetDesc>("Gui", "files='no' file='layout.xml' width='3' templates_file='templates.xml'");
    EXPECT_EQ(Text(desc->GetLayoutFile()), "layout.xml");
    EXPECT_EQ(Text(desc->GetTemplatesFile()), "templates.xml");
    EXPECT_EQ(desc->GetDescSize(), 504u);

    // The attribute files is not file, so the layout stays empty, and the two still compare equal.
    auto other = Load<CGuiAssetDesc>("Gui", "files='layout.xml'");
    EXPECT_EQ(Text(other->GetLayoutFile()), "");
    EXPECT_TRUE(desc->IsEqual(*other)); // any two compare equal
}

class SoundAssetDescTest : public zj::fs::test::CFolderTest {
protected:
    void SetUp() override
    {
        // A failure here keeps the test body from running in whatever folder was current before.
        ASSERT_EQ(::chdir(m_folder.c_str()), 0);
        DestroyCustomSoundGroups();
    }
    void TearDown() override
    {
        DestroyCustomSoundGroups();
        CFolderTest::TearDown();
    }

    void WriteCustomGroups(const std::string& groups)
    {
        zj::fs::test::MakeFolder(PathOf("properties"));
        zj::fs::test::WriteText(PathOf("properties/custom_sound_groups.xml"),
                                Xml("<CustomSoundGroups>" + groups + "</CustomSoundGroups>"));
    }
};

TEST_F(SoundAssetDescTest, ReadsEveryValue)
{
    // MUSIC gives the code of music, 2, and the blank in front of 55.5 does not spoil the number.
    auto desc = Load<CSoundAssetDesc>("Sound", "file='a.ogg' type='MUSIC' volume=' 55.5' repeat_count='-1' "
                                               "max_concurrent_sound_play='2' concurrent_sound_play_delay='500' "
                                               "other='x'");
    EXPECT_EQ(Text(desc->GetFile(0)), "a.ogg");
    EXPECT_EQ(desc->GetGroupCode(), 2);
    EXPECT_FLOAT_EQ(desc->GetVolume(), 55.5f);
    EXPECT_EQ(desc->GetRepeatCount(), -1);
    EXPECT_EQ(desc->GetMaxPlays(), 2);
    EXPECT_FLOAT_EQ(desc->GetPlayDelay(), 500.0f);
}

TEST_F(SoundAssetDescTest, ResetRestoresTheDefaults)
{
    const CAssetKey wanted = Key("xj");
    // Built by hand because Load writes the id first, and here it has to come last.
    CSoundAssetDesc desc(Key("Sound"), EmptyKey(), &wanted);
    // Values before "id" are read, then reset when the matching "id" arrives.
    const std::string document = Xml("<Sound id='a'><profile volume='5' type='voice' repeat_count='4' "
                                     "max_concurrent_sound_play='3' concurrent_sound_play_delay='9' file='x' "
                                     "id='xj'/></Sound>");
    ASSERT_EQ(CXmlAssetLoader::Load(BlockOf(document), &desc), zj::core::kResultOk);
    EXPECT_FLOAT_EQ(desc.GetVolume(), 100.0f);
    EXPECT_EQ(desc.GetRepeatCount(), 1);
    EXPECT_EQ(desc.GetMaxPlays(), -1);
    EXPECT_FLOAT_EQ(desc.GetPlayDelay(), 0.0f);
    EXPECT_EQ(desc.GetGroupCode(), 0);
    EXPECT_EQ(Text(desc.GetFile(0)), "");
}

TEST_F(SoundAssetDescTest, TextThatIsNoNumberReadsZero)
{
    // Unreadable text counts as a given value of zero, not as a missing one: the volume becomes 0,
    // not its default 100.
    auto desc = Load<CSoundAssetDesc>("Sound", "volume='abc' repeat_count='x1' concurrent_sound_play_delay='-'");
    EXPECT_FLOAT_EQ(desc->GetVolume(), 0.0f);
    EXPECT_EQ(desc->GetRepeatCount(), 0);
    EXPECT_FLOAT_EQ(desc->GetPlayDelay(), 0.0f);
}

TEST_F(SoundAssetDescTest, EqualityComparesTypeAndTheFiveValues)
{
    // The file is left out of the comparison, so a and b match; c differs by its repeat count of 2
    // against the default 1.
    auto a = Load<CSoundAssetDesc>("Sound", "file='a.ogg' volume='50'");
    auto b = Load<CSoundAssetDesc>("Sound", "file='b.ogg' volume='50'");
    auto c = Load<CSoundAssetDesc>("Sound", "volume='50' repeat_count='2'");
    EXPECT_TRUE(a->IsEqual(*b));
    EXPECT_FALSE(a->IsEqual(*c));
}

TEST_F(SoundAssetDescTest, BuiltInGroupsMapBothWays)
{
    // The index of a name is its code, so music at index 2 must give 2.
    const char* names[] = {"other", "sound", "music", "voice"};
    for (uint8_t code = 0; code < 4; ++code) {
        EXPECT_EQ(GroupCodeOf(Key(names[code])), code);
        EXPECT_EQ(Text(GroupNameOf(code)), names[code]);
    }
}

TEST_F(SoundAssetDescTest, CustomGroupsMapBothWays)
{
    WriteCustomGroups("<sound_group id='ambient' numeric_id='7'/><sound_group id='wrapped' numeric_id='260'/>"
                      "<sound_group id='broken' numeric_id='x'/>");
    auto desc = Load<CSoundAssetDesc>("Sound", "type='Ambient'");
    EXPECT_EQ(desc->GetGroupCode(), 7);
    EXPECT_EQ(Text(GroupNameOf(7)), "ambient");
    EXPECT_EQ(GroupCodeOf(Key("wrapped")), 4); // cut to 8 bits
    CLogWatch log;
    // Zero is also the code of other, so the log line is what shows that the lookup failed.
    EXPECT_EQ(GroupCodeOf(Key("broken")), 0);
    EXPECT_EQ(log.Count(LogLine("sound", 3, "Can not find specified sound group 'broken'")), 1);
}

TEST_F(SoundAssetDescTest, UnknownGroupsAreReportedAndFallBack)
{
    CLogWatch log;
    auto desc = Load<CSoundAssetDesc>("Sound", "type='Jingles'");
    // The message below has jingles in lower case: the name is folded before it is reported.
    EXPECT_EQ(desc->GetGroupCode(), 0);
    EXPECT_EQ(log.Count(LogLine("sound", 3, "Can not find specified sound group 'jingles'")), 1);
    EXPECT_EQ(Text(GroupNameOf(9)), "other");
    EXPECT_EQ(log.Count(LogLine("sound", 3, "Can not find specified sound group num '9'")), 1);
}

} // namespace
