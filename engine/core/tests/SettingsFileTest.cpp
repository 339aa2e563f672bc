/*
 * Runs the two file readers of the settings on real files in a test folder and checks both the
 * resulting tree and the lines written to the engine log. Each test loops over the two readers
 * with the same expectations, because they share a signature and log under the same name. Success,
 * a missing file, a malformed file and a FIFO are covered.
 */
#include "engine/core/Settings.h"

#include "engine/core/TextConversion.h"
#include "engine/core/tests/SettingsTestSupport.h"
#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

namespace {

using zj::core::CSettings;
using zj::core::CSettingsGroup;
using zj::test::Key;

zj::fs::CPath PathOf(const std::string& utf8)
{
    return zj::fs::CPath(zj::core::Utf8ToWide(utf8));
}

class SettingsFile : public ::testing::Test {
protected:
    std::string Write(const std::string& name, const std::string& text)
    {
        const std::string path = m_folder.Path() + "/" + name;
        platform::os::test::WriteText(path, text);
        return path;
    }

    platform::os::test::CTestFolder m_folder;
};

TEST_F(SettingsFile, BothReadersLogTheFileAndReadIt)
{
    // The bare declaration is enough for the parser, which needs no version.
    const std::string path = Write("s.xml", "<?xml?><settings a=\"1\"/>");
    using Loader = bool (*)(CSettingsGroup&, const zj::fs::CPath&);
    for (Loader load : {&CSettings::LoadXml, &CSettings::LoadXmlFile}) {
        const zj::test::CLogTail log;
        CSettingsGroup group;
        EXPECT_TRUE(load(group, PathOf(path)));
        EXPECT_EQ(group.GetChild(Key("settings"), false)->GetAttribute(Key("a")), "1");
        EXPECT_TRUE(log.Contains("[core][0]: CSettings::LoadXml loading " + path + "\n"));
        EXPECT_FALSE(log.Contains("failed on file " + path));
    }
}

TEST_F(SettingsFile, MissingOrMalformedFileFailsAndLogs)
{
    const std::string missing = m_folder.Path() + "/missing.xml";
    // The text ends inside the value of b, after the root's attribute and the element kept have
    // been read.
    const std::string malformed = Write("bad.xml", "<?xml?><settings a=\"1\"><kept/><broken b=\"");
    using Loader = bool (*)(CSettingsGroup&, const zj::fs::CPath&);
    for (Loader load : {&CSettings::LoadXml, &CSettings::LoadXmlFile}) {
        const zj::test::CLogTail log;
        CSettingsGroup group;
        EXPECT_FALSE(load(group, PathOf(missing)));
        EXPECT_TRUE(log.Contains("[core][3]: CSettings::LoadXml failed on file " + missing + "\n"));
        EXPECT_FALSE(load(group, PathOf(malformed)));
        EXPECT_TRUE(log.Contains("[core][3]: CSettings::LoadXml failed on file " + malformed + "\n"));
        // A failed load does not roll back: what was read before the error stays in the group.
        EXPECT_EQ(group.GetChild(Key("settings"), false)->GetAttribute(Key("a")), "1");
        // A failed lookup would give the shared empty group, whose name has length 0, so the 4
        // letters of "kept" show that the node exists.
        EXPECT_EQ(group.GetChild(Key("kept"), true)->GetName().GetLength(), 4u);
    }
}

TEST_F(SettingsFile, AFifoInPlaceOfTheFileFailsAtOnce)
{
    const std::string fifo = m_folder.Path() + "/game.xml";
    // Opening a FIFO for reading normally waits for a writer, and none comes here, so a reader
    // that opened it that way would hang.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    using Loader = bool (*)(CSettingsGroup&, const zj::fs::CPath&);
    for (Loader load : {&CSettings::LoadXml, &CSettings::LoadXmlFile}) {
        const zj::test::CLogTail log;
        // Starts as true so that the false expected below can only come from the reader.
        bool loaded = true;
        EXPECT_TRUE(platform::os::test::EndsWithoutAWriter(fifo, [&] {
            CSettingsGroup group;
            loaded = load(group, PathOf(fifo));
        }));
        EXPECT_FALSE(loaded);
        EXPECT_TRUE(log.Contains("[core][3]: CSettings::LoadXml failed on file " + fifo + "\n"));
    }
}

} // namespace
