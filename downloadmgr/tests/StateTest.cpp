/*
 * Checks how State loads and saves an XML document through config.xml and its companion
 * config.xml.tmp in a temporary folder. Save is expected to leave the same bytes in both files,
 * and Load to turn to the companion when config.xml is missing, damaged or too large. The fixture
 * sets the path once; each test then lays out its own files and uses the captured log to tell a
 * silent outcome from a reported one.
 */
#include "downloadmgr/src/State.h"

#include "gemkplatform/testing/TestEntry.h"
#include "gemkplatform/tests/support/LogCapture.h"
#include "gemkplatform/tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace downloadmgr {
namespace {

constexpr uint32_t kAllLevels = 0xffffffffu;

class CStateTest : public ::testing::Test {
protected:
    // The members are complete when this body runs, so the tree's folder can already be used for
    // the path.
    CStateTest() { m_State.SetPath(gemk::filesystem::Path(m_Tree / "config.xml")); }

    // Uses the tab indent and declaration that Save is expected to write, so the result can be
    // compared directly with a file's bytes.
    static std::string Text(const pugi::xml_document& document)
    {
        std::ostringstream out;
        document.save(out, "\t");
        return out.str();
    }

    const gemk::testing::CLogCapture m_Log{kAllLevels};
    gemk::testing::CScopedTestEntry m_Entry;
    gemk::testing::CTempTree m_Tree;
    State m_State;
};

TEST_F(CStateTest, FreshFolderLeavesTheDocumentEmptyWithoutARecord)
{
    pugi::xml_document document;
    m_State.Load(document);
    EXPECT_FALSE(document.first_child());
    // Having no state yet is a normal start and not an error, so nothing may be logged.
    EXPECT_TRUE(m_Log.Records().empty());
}

TEST_F(CStateTest, SaveWritesBothFilesWithTheSameBytesOneElementPerLineTabIndented)
{
    pugi::xml_document document;
    pugi::xml_node manager = document.append_child("config").append_child("item_manager");
    manager.append_attribute("update_state") = "2";
    pugi::xml_node item = manager.append_child("downloader").append_child("item");
    item.append_attribute("id") = "a&b";
    item.append_child("file").append_attribute("rel_path") = "x\\y";
    manager.append_child("installer");
    m_State.Save(document);

    const std::string expected = "<?xml version=\"1.0\"?>\n"
                                 "<config>\n"
                                 "\t<item_manager update_state=\"2\">\n"
                                 "\t\t<downloader>\n"
                                 "\t\t\t<item id=\"a&amp;b\">\n"
                                 "\t\t\t\t<file rel_path=\"x\\y\" />\n"
                                 "\t\t\t</item>\n"
                                 "\t\t</downloader>\n"
                                 "\t\t<installer />\n"
                                 "\t</item_manager>\n"
                                 "</config>\n";
    EXPECT_EQ(m_Tree.Read("config.xml"), expected);
    EXPECT_EQ(m_Tree.Read("config.xml.tmp"), expected);

    pugi::xml_document loaded;
    m_State.Load(loaded);
    // Both documents are compared as text, which covers nesting, order and attribute values at
    // once.
    EXPECT_EQ(Text(loaded), Text(document));
}

// When writeStateFile is false, config.xml is not created at all and stateFile goes unused; that
// differs from a file of zero bytes.
struct SFallbackCase {
    const char* name;
    bool writeStateFile;
    const char* stateFile;
};

class CStateFallback : public CStateTest, public ::testing::WithParamInterface<SFallbackCase> {};

// The companion's successful parse is recorded at level 0, which no sink takes.
TEST_P(CStateFallback, UsesTheCompanionWithOneErrorRecord)
{
    // The value 3 exists only in the companion, so reading it back shows which file was used.
    const std::string companion = "<config><item_manager update_state=\"3\"/></config>";
    m_Tree.File("config.xml.tmp", companion);
    if (GetParam().writeStateFile)
        m_Tree.File("config.xml", GetParam().stateFile);

    pugi::xml_document document;
    m_State.Load(document);
    EXPECT_EQ(document.child("config").child("item_manager").attribute("update_state").as_int(), 3);
    // Reading a missing state file has a record of the file manager's own.
    std::vector<std::string> ours;
    for (const auto& record : m_Log.Records()) {
        if (record.text.find("config.xml") != std::string::npos) {
            EXPECT_EQ(record.level, 2u);
            ours.push_back(record.text);
        }
    }
    EXPECT_EQ(ours, std::vector<std::string>{
                        "Can't parse config.xml for download manager. Trying to parse config.xml.tmp"});
}

INSTANTIATE_TEST_SUITE_P(State, CStateFallback,
    ::testing::Values(SFallbackCase{"ZeroBytes", true, ""}, SFallbackCase{"CutShort", true, "<config><item_man"},
        SFallbackCase{"Missing", false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CStateTest, NeitherParsingKeepsWhatTheLibraryKeptWithAnErrorRecord)
{
    m_Tree.File("config.xml", "<config");
    m_Tree.File("config.xml.tmp", "not xml");
    pugi::xml_document document;
    m_State.Load(document);
    const auto records = m_Log.Records();
    // The first record announces the switch to the companion, the second reports that the
    // companion failed too. Only the start of the second is compared, since the parser's result
    // follows it.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].level, 2u);
    EXPECT_EQ(records[1].text.rfind("config.xml.tmp parse result", 0), 0u);
}

TEST_F(CStateTest, UnopenableCompanionLeavesTheStateFileAsItWas)
{
    m_Tree.File("config.xml", "<config/>");
    // A folder in the companion's place cannot be opened for writing, and Save must then leave
    // config.xml alone.
    m_Tree.Folder("config.xml.tmp");
    pugi::xml_document document;
    document.append_child("other");
    m_State.Save(document);
    EXPECT_EQ(m_Tree.Read("config.xml"), "<config/>");
}

TEST_F(CStateTest, ALinkAtTheCompanionIsReplacedNotWrittenThrough)
{
    m_Tree.File("victim", "kept");
    m_Tree.Link(m_Tree / "victim", "config.xml.tmp");
    pugi::xml_document document;
    document.append_child("config");
    m_State.Save(document);
    // Writing through the link would have changed "victim"; its old bytes show that the link
    // itself was replaced.
    EXPECT_EQ(m_Tree.Read("victim"), "kept");
    EXPECT_EQ(m_Tree.Read("config.xml"), m_Tree.Read("config.xml.tmp"));
    EXPECT_EQ(Text(document), m_Tree.Read("config.xml"));
}

// A state file larger than any state is refused with its record and read as missing.
TEST_F(CStateTest, OversizedFilesAreRefusedWithTheirRecord)
{
    // Well-formed XML of 5,242,897 bytes: 5 MiB of spaces and 17 characters of tags. Only its size
    // can be the reason for refusing it.
    const std::string huge = "<config>" + std::string(5 * 1024 * 1024, ' ') + "</config>";
    for (const bool goodCompanion : {true, false}) {
        SCOPED_TRACE(goodCompanion ? "good companion" : "oversized companion");
        m_Tree.File("config.xml", huge);
        m_Tree.File("config.xml.tmp", goodCompanion ? "<config><item_manager update_state=\"3\"/></config>" : huge);
        // A new capture for each pass keeps the refusals of the first from being counted in the
        // second.
        const gemk::testing::CLogCapture capture(gemk::log::Level::Error);
        pugi::xml_document document;
        m_State.Load(document);
        // With a good companion one file is refused and 3 is read. With both refused the attribute
        // is absent, and as_int gives 0.
        EXPECT_EQ(document.child("config").child("item_manager").attribute("update_state").as_int(), goodCompanion ? 3 : 0);
        size_t refused = 0;
        for (const auto& record : capture.Records())
            refused += record.text.rfind("File is larger than it may be. Ignoring it", 0) == 0 ? 1 : 0;
        EXPECT_EQ(refused, goodCompanion ? 1u : 2u);
    }
}

} // namespace
} // namespace downloadmgr
