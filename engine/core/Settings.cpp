/*
 * Maps a settings file into memory, hands its bytes to the XML parser of CSettingsGroup and
 * releases the mapping again. Both public loaders run the same routine and differ only in what
 * maps the path: the default file access list or the file manager.
 */
#include "engine/core/Settings.h"

#include "engine/core/Log.h"
#include "engine/core/TextConversion.h"
#include "engine/fs/DataBlock.h"
#include "engine/fs/FileAccessList.h"
#include "engine/fs/FileManager.h"

namespace zj::core {
namespace {

enum class Source { AccessList, FileManager };

bool Load(CSettingsGroup& group, const zj::fs::CPath& path, Source source)
{
    const std::string name = ToUtf8(path);
    GetLog().Write("core", 0, "CSettings::LoadXml loading %s", name.c_str());
    zj::fs::CDataBlock block;
    const bool mapped = source == Source::AccessList ? zj::fs::GetDefaultFileAccessList().MapFile(path, &block)
                                                     : zj::fs::GetFileManager().MapFile(path, &block);
    bool loaded = false;
    if (mapped) {
        loaded = CSettingsGroup::LoadXmlFromMemory(group, block.data, block.size);
        // Released after a failed parse too, which is why the outcome is kept in loaded instead of
        // being returned at once.
        zj::fs::CDataBlock::Release(&block);
    }
    if (!loaded)
        GetLog().Write("core", 3, "CSettings::LoadXml failed on file %s", name.c_str());
    return loaded;
}

} // namespace

bool CSettings::LoadXml(CSettingsGroup& group, const zj::fs::CPath& path)
{
    return Load(group, path, Source::AccessList);
}

bool CSettings::LoadXmlFile(CSettingsGroup& group, const zj::fs::CPath& path)
{
    return Load(group, path, Source::FileManager);
}

} // namespace zj::core
