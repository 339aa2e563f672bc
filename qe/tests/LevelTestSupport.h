#pragma once

// Level trees for the scene engine's tests: XML writers for level and scene files, a
// fixture with a working folder (the current folder) under the default access list, a
// resource manager and a stepped time manager, and the fixture builder of dump files.
#include "engine/core/Settings.h"
#include "engine/core/TextConversion.h"
#include "engine/core/tests/SteppedTime.h"
#include "engine/res/tests/ResourceTestSupport.h"
#include "qe/LevelDump.h"
#include "qe/LevelDumpWriter.h"
#include "qe/LevelRegistry.h"
#include "qe/SavableState.h"
#include "qe/scripts/ScriptDump.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace qe::test {

using zj::fs::test::CLogWatch;
using zj::fs::test::LogLine;

// A level file naming scenes by "scene" elements.
inline std::string LevelXml(const std::string& id, const std::vector<std::string>& scenes,
                            const std::string& packages = "")
{
    std::string body = "<level id=\"" + id + "\" packages=\"" + packages + "\"><scenes>";
    for (const std::string& scene : scenes)
        body += "<scene id=\"" + scene + "\"/>";
    return zj::res::test::Xml(body + "</scenes></level>");
}

// A scene file: the scene's attributes as written, then its object elements.
inline std::string SceneXml(const std::string& id, const std::string& attributes, const std::string& objects)
{
    return zj::res::test::Xml("<scene id=\"" + id + "\" " + attributes + "><objects>" + objects +
                              "</objects></scene>");
}

inline std::string Bytes(const zj::fs::CDataBlock& block)
{
    return block.data != nullptr ? std::string(reinterpret_cast<const char*>(block.data), block.size) : std::string();
}

inline uint32_t U32(const std::string& bytes, size_t at)
{
    return qe::dump::ReadU32(reinterpret_cast<const uint8_t*>(bytes.data()) + at);
}

inline void PutU32(std::string& bytes, size_t at, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>(value >> (8 * i));
}

inline const uint8_t* Data(const std::string& bytes)
{
    return reinterpret_cast<const uint8_t*>(bytes.data());
}

// The dump file the content tools would write for a level file: its level dump, then
// its script dump (the tag alone while scripts are not converted). Empty on failure.
inline std::string BuildDumpFile(const std::string& levelPath)
{
    zj::core::CSettingsGroup document;
    const std::u16string path = zj::core::Utf8ToWide(levelPath);
    if (!zj::core::CSettings::LoadXml(document, zj::fs::CPath(path)))
        return std::string();
    zj::fs::CDataBlock block;
    if (!qe::dump::BuildLevelDump(document, qe::dump::FolderOf(path), levelPath, &block))
        return std::string();
    std::string bytes = Bytes(block);
    zj::fs::CDataBlock::Release(&block);
    std::string tag(4, '\0');
    PutU32(tag, 0, qe::scripts::kScriptDumpTag);
    return bytes + tag;
}

// One scene of an image, a clip, a video, an area of three points and a group of two
// images with a "properties" child: a level dump of 3212 bytes.
inline const char* const kTinyObjects =
    "<image id=\"img\" object_flags=\"7\" guid=\"0\" label=\"abc\" image_id=\"pic\" color=\"#10 20 30 40\""
    " offset=\"1.5 2.5\" angle=\"0.25\" size=\"10 20\" flip_h=\"true\" flip_v=\"false\"/>"
    "<clip id=\"clp\" label=\"abcd\" clip_id=\"anim\" color=\"#255 1 2 3\" use_alpha=\"true\" offset=\"3 4\""
    " angle=\"0.5\" size=\"2 3\" flip_h=\"false\" flip_v=\"true\" animation_flags=\"3\"/>"
    "<video id=\"vid\" video_id=\"mov\" color=\"#1 2 3 4\" offset=\"5 6\" angle=\"0.75\" size=\"7 8\""
    " flip_h=\"true\" flip_v=\"true\" animation_flags=\"2\"/>"
    "<area id=\"ar\" offset=\"1 1\" size=\"2 2\" angle=\"0.125\"><point offset=\"0 0\"/><point offset=\"10 0\"/>"
    "<point offset=\"10 10.5\"/></area>"
    "<group id=\"grp\" ctype=\"farm_bed\"><image id=\"g1\" image_id=\"a\" color=\"#1 1 1 1\"/>"
    "<properties><property key=\"k\" value=\"v\"/></properties>"
    "<image id=\"g2\" image_id=\"b\" color=\"#2 2 2 2\"/></group>";

// Counts the level's notifications.
class CRecordingOwner : public CSavableState {
public:
    bool ReservedQuery() override
    {
        ++queries;
        return false;
    }
    int queries = 0;
};

// A working folder made the current folder under the default access list, a resource
// manager and a stepped time manager that every clock of the test lives in.
class CLevelTest : public zj::res::test::CResourceTreeTest {
protected:
    // Mapped dumps go back to the file manager before the fixture replaces it.
    void TearDown() override
    {
        m_registry.reset();
        CResourceTreeTest::TearDown();
    }

    // The level dump of one level file, or empty when it does not load.
    std::string Convert(const std::string& levelPath)
    {
        CLevelEntry entry;
        if (!m_registry->LoadLevelData(&entry, zj::fs::CPath(zj::core::Utf8ToWide(levelPath))))
            return std::string();
        return Bytes(entry.dumps->levelDump);
    }

    // A level "tiny" with one scene "s1" holding objects; its level dump.
    std::string ConvertScene(const std::string& objects, const std::string& attributes = "")
    {
        Write("levels/tiny/level.xml", LevelXml("tiny", {"s1"}, "pk1 pk2"));
        Write("levels/tiny/s1.xml", SceneXml("s1", attributes, objects));
        return Convert("levels/tiny/level.xml");
    }

    zj::test::CScopedTimeManager m_time;
    std::unique_ptr<CLevelRegistry> m_registry = std::make_unique<CLevelRegistry>();
};

} // namespace qe::test
