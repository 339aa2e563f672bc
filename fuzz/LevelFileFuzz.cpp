// The level file itself (its scene list, packages and attributes) over two fixed scene
// files in a private folder, converted as the content tools do. Whatever the writer
// makes of it, the dump validator must accept.
#include "engine/core/SettingsGroup.h"
#include "engine/core/TextConversion.h"
#include "engine/fs/FileAccessList.h"
#include "engine/fs/FileAccessProxy.h"
#include "qe/LevelDumpValidator.h"
#include "qe/LevelDumpWriter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

const char* const kScene = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                           "<scene id=\"s1\" size=\"800 600\"><objects>"
                           "<image id=\"img\" object_flags=\"7\" image_id=\"pic\" offset=\"1.5 2.5\" size=\"10 20\"/>"
                           "<clip id=\"clp\" clip_id=\"anim\" animation_flags=\"3\"/>"
                           "<area id=\"ar\"><point offset=\"0 0\"/><point offset=\"10 0\"/><point offset=\"10 10\"/></area>"
                           "<group id=\"grp\"><image id=\"g1\" image_id=\"a\"/>"
                           "<properties><property key=\"k\" value=\"v\"/></properties></group>"
                           "</objects></scene>";

// A private folder with the scene files s1 and s2, the one root of the default access
// list (the current folder, which holds the fuzzer's paths, stays as it is), removed at exit.
struct SScenesFolder {
    SScenesFolder()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && *base != 0 ? base : "/tmp") + "/zj_fuzz_level_file_XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        root = pattern;
        std::ofstream(root + "/s1.xml") << kScene;
        std::ofstream(root + "/s2.xml") << "<?xml version=\"1.0\"?><scene id=\"s2\"><objects/></scene>";
        zj::fs::CFileAccessList list;
        list.Add(std::make_shared<zj::fs::CFapCommonAppDataDir>(zj::fs::CPath(zj::core::Utf8ToWide(root))));
        zj::fs::GetDefaultFileAccessList() = list;
    }
    ~SScenesFolder() { std::filesystem::remove_all(root); }

    std::string root;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const SScenesFolder folder;
    zj::core::CSettingsGroup level;
    if (!zj::core::CSettingsGroup::LoadXmlFromMemory(level, data, size))
        return 0;
    zj::fs::CDataBlock block;
    if (!qe::dump::BuildLevelDump(level, u"", "level.xml", &block))
        return 0;
    std::string reason;
    if (!qe::dump::ValidateLevelDump(block.data, block.size, &reason))
        __builtin_trap(); // the writer made a dump its own validator refuses
    zj::fs::CDataBlock::Release(&block);
    return 0;
}
