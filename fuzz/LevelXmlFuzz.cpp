// The level writer: the input is the scene file of a one-scene level in a private folder,
// converted as the content tools do. Whatever the writer makes of it, the dump
// validator must accept.
#include "engine/core/Settings.h"
#include "engine/core/TextConversion.h"
#include "engine/fs/FileAccessList.h"
#include "engine/fs/FileAccessProxy.h"
#include "engine/fs/FileManager.h"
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

// A private folder with the level file, the one root of the default access list,
// removed at exit.
struct SLevelFolder {
    SLevelFolder()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && *base != 0 ? base : "/tmp") + "/zj_fuzz_level_XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        root = pattern;
        std::ofstream(root + "/level.xml")
            << "<?xml version=\"1.0\"?><level id=\"tiny\" packages=\"pk1\"><scenes><scene id=\"s1\"/></scenes></level>";
        // Below the folder as a data root: the fuzzer's own paths are relative to the
        // current folder, which stays as it is.
        zj::fs::CFileAccessList list;
        list.Add(std::make_shared<zj::fs::CFapCommonAppDataDir>(zj::fs::CPath(zj::core::Utf8ToWide(root))));
        zj::fs::GetDefaultFileAccessList() = list;
        if (!zj::core::CSettings::LoadXml(level, zj::fs::CPath(u"level.xml")))
            std::abort();
    }
    ~SLevelFolder() { std::filesystem::remove_all(root); }

    std::string root;
    zj::core::CSettingsGroup level;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SLevelFolder folder;
    {
        std::ofstream scene(folder.root + "/s1.xml", std::ios::binary | std::ios::trunc);
        scene.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    zj::fs::CDataBlock block;
    if (!qe::dump::BuildLevelDump(folder.level, u"", "level.xml", &block))
        return 0;
    std::string reason;
    if (!qe::dump::ValidateLevelDump(block.data, block.size, &reason))
        __builtin_trap(); // the writer made a dump its own validator refuses
    zj::fs::CDataBlock::Release(&block);
    return 0;
}
