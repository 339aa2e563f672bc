// zjpack run as its own process, the way a user runs it from a shell.
#include "engine/core/TextConversion.h"
#include "engine/fs/FileAccessList.h"
#include "engine/fs/FileManager.h"
#include "engine/fs/GamePackManager.h"
#include "engine/fs/tests/FsTestSupport.h"
#include "engine/fs/tests/GamePackTestSupport.h"
#include "engine/res/tests/ResourceTestSupport.h"
#include "tools/pack/GamePackWriter.h"
#include "tools/pack/tests/ResourcePackSupport.h"

#include "tools/pack/tests/RunZjPack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace zj::res::test {
namespace {

using zj::packtest::CZjPackRun;
using zj::packtest::RunZjPack;

using ZjPackProgramTest = CResourceTreeTest;

TEST_F(ZjPackProgramTest, WithoutArgumentsItPrintsItsUsageAndExits2)
{
    // Each list is wrong in its own way: no command, an unknown one, too few operands, an option
    // without its value, an alias without an equals sign and an unknown option. All must end
    // alike, with status 2 and the usage text.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {}, {"unknown"}, {"packages", "only-one"}, {"gamepack", "a"}, {"list"},
             {"packages", "in", "out", "--profile"}, {"packages", "in", "out", "--alias", "noequals"},
             {"packages", "in", "out", "--colour", "red"}}) {
        const CZjPackRun run = RunZjPack(m_working, args);
        EXPECT_EQ(run.exitCode, 2) << run.output;
        EXPECT_NE(run.output.find("usage: zjpack packages <content folder> <output folder>"), std::string::npos)
            << run.output;
    }
}

TEST_F(ZjPackProgramTest, AGamePackOfAFolderMapsEveryFileByteForByte)
{
    // The first entry gives its length explicitly because it contains a zero byte, which would
    // otherwise end the string after four characters. The others cover upper-case letters in a
    // path, a file of 70000 bytes and an empty one.
    const std::map<std::string, std::string> files = {
        {"packages/main.pkg", std::string("ZJG\3\0\1\2", 7)},
        {"Project/Settings.XML", "<settings/>"},
        {"music/theme.ogg", std::string(70000, '\x7f')},
        {"empty", ""},
    };
    for (const auto& [name, bytes] : files)
        WriteBelow(m_working, "content/" + name, bytes);
    // Must be left out of the pack; both the lookup and the listing below would show it.
    WriteBelow(m_working, "content/.git/config", "hidden");

    const CZjPackRun packed = RunZjPack(m_working, {"gamepack", "content", "game.pack"});
    ASSERT_EQ(packed.exitCode, 0) << packed.output;

    zj::fs::CGamePackManager& packs = zj::fs::GetGamePackManager();
    packs.Init();
    zj::fs::CGamePackId id;
    id.Assign(zj::core::CKeyString::kNarrow, "game.pack");
    ASSERT_NE(packs.GetPack(id), nullptr);
    // The pack itself is mapped first, then the files inside it.
    ASSERT_TRUE(packs.GetPack(id)->Map());
    for (const auto& [name, bytes] : files) {
        zj::fs::CDataBlock block;
        // An empty file has no bytes to compare, so it is only asked whether the pack knows its
        // name.
        if (bytes.empty()) {
            EXPECT_TRUE(packs.Exists(zj::fs::CPath(zj::core::Utf8ToWide(name)))) << name;
            continue;
        }
        // The name is asked for as it was written, "Project/Settings.XML" included, although the
        // pack lists it in lower case.
        ASSERT_TRUE(packs.MapFile(zj::fs::CPath(zj::core::Utf8ToWide(name)), &block)) << name;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.data), block.size), bytes) << name;
    }
    EXPECT_FALSE(packs.Exists(zj::fs::CPath(u".git/config")));

    const CZjPackRun listed = RunZjPack(m_working, {"list", "game.pack"});
    EXPECT_EQ(listed.exitCode, 0) << listed.output;
    // Sorted by the lower-case names, each with its size in bytes; the settings text, for
    // instance, has 11 characters.
    EXPECT_EQ(listed.output, "empty 0\nmusic/theme.ogg 70000\npackages/main.pkg 7\nproject/settings.xml 11\n");
}

TEST_F(ZjPackProgramTest, PackagesOfTypesWithoutAFactoryFailNamingTypeAndAsset)
{
    Write("project/assetprofiles.xml", ProfilesXml("xj", {{"xj", ""}}));
    // The type "TestSound" is known only to the factories of the tests, not to the separate zjpack
    // process, so packing has to stop at this asset.
    WriteCollection("main.col", "main", {"theme"}, "TestSound");
    WritePackage("music", "main", {"theme"});
    const CZjPackRun run = RunZjPack(m_working, {"packages", ".", "out", "--profile", "xj"});
    // Status 1 means that the content could not be packed, as opposed to 2 for a wrong command
    // line.
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("zjpack: package 'music', profile 'xj', asset 'theme': no factory for type 'TestSound'"),
              std::string::npos)
        << run.output;
    EXPECT_FALSE(std::filesystem::exists(m_working + "/out/packages/music.pkg"));
}

// Wrong packages are never written with a success: a missing profiles file and an
// unknown profile fail with exit status 1 and a message on standard error.
TEST_F(ZjPackProgramTest, ContentThatWouldPackTheWrongProfileFailsWithStatus1)
{
    // A type that zjpack can pack, so that the profile is the only thing wrong.
    WriteCollection("main.col", "main", {"theme"}, "Sound");
    WritePackage("music", "main", {"theme"});
    // The order matters: the first case needs the profiles file to be absent, and the second
    // writes it in the loop before running.
    const struct {
        const char* profile;
        const char* message;
    } cases[] = {
        {"xj_ru", "zjpack: cannot pack profile 'xj_ru': the content has no \"project/assetprofiles.xml\"\n"},
        {"fr", "zjpack: unknown profile 'fr': neither \"project/assetprofiles.xml\" nor any asset names it\n"},
    };
    for (const auto& c : cases) {
        if (std::string(c.profile) == "fr")
            Write("project/assetprofiles.xml", ProfilesXml("xj", {{"xj", ""}, {"xj_ru", "xj"}}));
        // A folder of its own for each case, so that the check at the end cannot be met or spoiled
        // by the other run.
        const std::string out = m_working + "/out-" + c.profile;
        const CZjPackRun run = RunZjPack(m_working, {"packages", ".", out, "--profile", c.profile});
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        // Not even the output folder may have been made, so the profile has to be checked before
        // anything is written.
        EXPECT_FALSE(std::filesystem::exists(out)) << c.profile;
    }
}

TEST_F(ZjPackProgramTest, ListPrintsAPackagesAssetsAndRefusesOtherFiles)
{
    // The ids are given out of order on purpose: a package is listed in its stored order, "b"
    // before "a", and not sorted like a game pack.
    Write("p.pkg", AsText(SimplePackage("p", {"b", "a"})));
    const CZjPackRun listed = RunZjPack(m_working, {"list", "p.pkg"});
    EXPECT_EQ(listed.exitCode, 0) << listed.output;
    EXPECT_EQ(listed.output, "b TestSound\na TestSound\n");

    std::string damaged = AsText(SimplePackage("p", {"a"}));
    damaged.resize(damaged.size() / 2);
    Write("damaged.pkg", damaged);
    // Sixteen bytes in all, 8 of header start and 8 zeros. The size stored in them reads as 0
    // while the file has 16 bytes, which is the 0x00000010 in the message expected below.
    Write("cut.pack", std::string("ZJP\2\5\0\0\0", 8) + std::string(8, '\0'));
    Write("notes.txt", "plain text");
    zj::tools::CGamePackWriter writer;
    std::string error;
    ASSERT_TRUE(writer.AddFile(u"a", Bytes{'a'}, &error));
    ASSERT_TRUE(writer.AddFile(u"b", Bytes{'b'}, &error));
    std::vector<uint8_t> swapped;
    ASSERT_TRUE(writer.Write(&swapped, &error)) << error;
    // Exchanges the two whole entries, from the start of entry 0 up to the start of entry 1, with
    // the bytes that follow. "b" now stands before "a", which breaks the name order while each
    // entry stays intact.
    std::swap_ranges(swapped.begin() + zj::fs::test::EntryAt(0), swapped.begin() + zj::fs::test::EntryAt(1),
                     swapped.begin() + zj::fs::test::EntryAt(1));
    Write("swapped.pack", std::string(swapped.begin(), swapped.end()));
    // "missing.pack" is never written, so a file that cannot be opened is covered too. Every
    // failure must give status 1 and name the file.
    for (const char* file : {"damaged.pkg", "cut.pack", "notes.txt", "missing.pack", "swapped.pack"}) {
        const CZjPackRun run = RunZjPack(m_working, {"list", file});
        EXPECT_EQ(run.exitCode, 1) << file << ": " << run.output;
        EXPECT_NE(run.output.find("zjpack: "), std::string::npos) << run.output;
        EXPECT_NE(run.output.find(file), std::string::npos) << run.output;
    }
    EXPECT_NE(RunZjPack(m_working, {"list", "cut.pack"}).output.find("pack_size: 0x00000000, expect: 0x00000010"),
              std::string::npos);
    // After the exchange entry 1 is "a" and entry 0 is "b", so the fault is reported at entry 1.
    EXPECT_NE(RunZjPack(m_working, {"list", "swapped.pack"}).output.find("entry 1: name sorts before that of entry 0"),
              std::string::npos);
}

} // namespace
} // namespace zj::res::test
