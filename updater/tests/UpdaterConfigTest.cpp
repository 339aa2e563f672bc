/*
 * Checks UpdaterConfig, which keeps values as elements of an XML file, by writing small files,
 * reading values back and comparing the exact bytes that Save writes. Reading takes a path of
 * element names below the root, while setting takes a single XML name. Changes stay in memory
 * until Save, and GetUpdaterConfig hands out one shared record for each path.
 */
#include "updater/UpdaterConfig.h"

#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>

namespace {

using platform::os::test::CTestFolder;
using platform::os::test::ReadText;
using platform::os::test::WriteText;
using updater::GetUpdaterConfig;
using updater::UpdaterConfig;

// Save writes this full declaration even when the file it read began with a bare one.
const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\r\n";

struct ValueCase {
    const char* name;
    const char* file;
    const char* path;
    const char* expected;
};

class UpdaterConfigValue : public ::testing::TestWithParam<ValueCase> {};

TEST_P(UpdaterConfigValue, ReadsTheElementThePathNames)
{
    CTestFolder folder;
    WriteText(folder / "up.bin", GetParam().file);
    const UpdaterConfig config(folder / "up.bin");
    EXPECT_EQ(config.GetValue(GetParam().path), GetParam().expected);
}

// A value attribute wins over the element's text and keeps its leading space: " 2&amp;3" reads as
// " 2&3". Text on both sides of a child is joined, so x<c/>y gives "xy". An absent element and an
// empty one both give "", and so does a root without an end tag, even though the element inside it
// is complete.
INSTANTIATE_TEST_SUITE_P(
    Table, UpdaterConfigValue,
    ::testing::Values(
        ValueCase{"Text", "<?xml ?><root><abc_17>1.4.2</abc_17></root>", "abc_17", "1.4.2"},
        ValueCase{"ValueAttribute", "<?xml ?><root><abc_17 value=\" 2&amp;3\">1.0</abc_17></root>", "abc_17", " 2&3"},
        ValueCase{"EntitiesDecoded", "<?xml ?><root><k>a&lt;b</k></root>", "k", "a<b"},
        ValueCase{"TextAroundChild", "<?xml ?><root><k>x<c/>y</k></root>", "k", "xy"},
        ValueCase{"NestedPath", "<?xml ?><root><a><b>7</b></a></root>", "a/b", "7"},
        ValueCase{"MissingInnerPart", "<?xml ?><root><a><b>7</b></a></root>", "x/b", ""},
        ValueCase{"MissingKey", "<?xml ?><root><abc_18>3.0</abc_18></root>", "abc_17", ""},
        ValueCase{"EmptyElement", "<?xml ?><root><abc_17/></root>", "abc_17", ""},
        ValueCase{"RootWithoutEnd", "<?xml ?><root><abc_17>1.0</abc_17>", "abc_17", ""}),
    [](const ::testing::TestParamInfo<ValueCase>& info) { return std::string(info.param.name); });

TEST(UpdaterConfig, MissingFileSavesTheSixLinesOfOneKey)
{
    CTestFolder folder;
    UpdaterConfig config(folder / "up_abc.bin");
    EXPECT_EQ(config.GetValue("abc_17"), "");
    config.SetValue("abc_17", "0.0.0");
    ASSERT_TRUE(config.Save());
    // The value stands on a line of its own, indented by tabs, and lines end in CR LF.
    EXPECT_EQ(ReadText(folder / "up_abc.bin"),
              std::string(kDeclaration) + "<root>\r\n\t<abc_17>\r\n\t\t0.0.0\r\n\t</abc_17>\r\n</root>\r\n");
}

TEST(UpdaterConfig, SetValueChangesTheTextSoAValueAttributeKeepsBeingRead)
{
    CTestFolder folder;
    WriteText(folder / "up.bin", "<?xml ?><root><abc_17 value=\"1.0\"><c/>old</abc_17></root>");
    UpdaterConfig config(folder / "up.bin");
    // Only the text "old" is replaced. GetValue prefers the attribute, so it still gives 1.0,
    // while the saved file holds both values and keeps the child c ahead of the text.
    config.SetValue("abc_17", "2.0");
    EXPECT_EQ(config.GetValue("abc_17"), "1.0");
    ASSERT_TRUE(config.Save());
    EXPECT_EQ(ReadText(folder / "up.bin"), std::string(kDeclaration)
                                              + "<root>\r\n\t<abc_17 value=\"1.0\">\r\n\t\t<c/>\r\n\t\t2.0\r\n"
                                                "\t</abc_17>\r\n</root>\r\n");
}

TEST(UpdaterConfig, TwoCodesOfOneClassKeepTheirOwnElements)
{
    CTestFolder folder;
    {
        // The inner scope ends this record, so the next one has to load from disk. It sets abc_17
        // alone, and its Save must still write abc_18 back.
        UpdaterConfig config(folder / "up_abc.bin");
        config.SetValue("abc_17", "1.0");
        config.SetValue("abc_18", "3.0");
        ASSERT_TRUE(config.Save());
    }
    UpdaterConfig config(folder / "up_abc.bin");
    config.SetValue("abc_17", "1.1");
    ASSERT_TRUE(config.Save());
    const UpdaterConfig reread(folder / "up_abc.bin");
    EXPECT_EQ(reread.GetValue("abc_17"), "1.1");
    EXPECT_EQ(reread.GetValue("abc_18"), "3.0");
}

TEST(UpdaterConfig, RootWithoutEndTagStillRecords)
{
    CTestFolder folder;
    WriteText(folder / "up.bin", "<?xml ?><root><abc_17>1.0</abc_17>");
    UpdaterConfig config(folder / "up.bin");
    // The unclosed root leaves no tree at all, yet SetValue must be able to start a new one;
    // otherwise the version could never be recorded again.
    EXPECT_EQ(config.Root(), nullptr);
    config.SetValue("abc_17", "1.1");
    EXPECT_EQ(config.GetValue("abc_17"), "1.1");
    ASSERT_TRUE(config.Save());
    EXPECT_EQ(UpdaterConfig(folder / "up.bin").GetValue("abc_17"), "1.1");
}

TEST(UpdaterConfig, KeyThatIsNoXmlNameIsRefused)
{
    CTestFolder folder;
    UpdaterConfig config(folder / "up.bin");
    // "a/b" is a valid path for GetValue but not an element name. The others are empty, start with
    // a digit or hold a quote, and writing them as tags would make the file unreadable.
    for (const char* key : {"a/b", "", "1abc", "a\"b"})
        EXPECT_FALSE(config.SetValue(key, "5")) << key;
    // A refused key leaves no element behind. Root() is not null here because a missing file
    // starts with an empty root, unlike a broken one.
    EXPECT_EQ(config.Root()->ChildCount(), 0u);
    EXPECT_TRUE(config.SetValue("abc_17", "5"));
    EXPECT_EQ(config.GetValue("abc_17"), "5");
}

TEST(UpdaterConfig, SaveFailureIsReported)
{
    CTestFolder folder;
    // The folder "missing" does not exist and Save does not create it.
    UpdaterConfig config(folder / "missing/up.bin");
    config.SetValue("k", "1");
    EXPECT_FALSE(config.Save());
}

TEST(UpdaterConfig, CacheGivesOneRecordPerPath)
{
    CTestFolder folder;
    WriteText(folder / "up.bin", "<?xml ?><root><k>1</k></root>");
    UpdaterConfig& first = GetUpdaterConfig(folder / "up.bin");
    first.SetValue("k", "2");
    // The file is read once; later requests see the record in memory.
    WriteText(folder / "up.bin", "<?xml ?><root><k>9</k></root>");
    // The value 2 is neither the 1 first read nor the 9 now on disk, so it can only come from the
    // shared record, unsaved change included.
    UpdaterConfig& second = GetUpdaterConfig(folder / "up.bin");
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(second.GetValue("k"), "2");
    EXPECT_NE(&GetUpdaterConfig(folder / "other.bin"), &first);
}

} // namespace
