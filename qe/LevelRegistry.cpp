/*
 * Finds the level files, turns each into a validated level dump with its scripts, and creates
 * levels from the results by id. ReloadLevels lists the files and passes each to LoadLevelData,
 * which picks the dump or the XML path by file name; both fill the same CLevelDumps holder.
 * CreateLevel shares that holder with the new level, so a later reload can drop the entry without
 * taking the bytes from a running level. ReloadLevels has to run before CreateLevel or FindEntry
 * can find anything.
 */
#include "qe/LevelRegistry.h"

#include "engine/core/Log.h"
#include "engine/core/SettingsGroup.h"
#include "engine/core/TextConversion.h"
#include "engine/diag/MessageBox.h"
#include "engine/fs/FileAccessList.h"
#include "engine/fs/FileRecords.h"
#include "qe/LevelDump.h"
#include "qe/LevelDumpValidator.h"
#include "qe/LevelDumpWriter.h"
#include "qe/MaskObjects.h"
#include "qe/SceneObjectRegistry.h"
#include "qe/actions/ActionClock.h"

#include <algorithm>
#include <cstring>

namespace qe {

namespace {

// Folders whose names fit the mask are listed too, so entries with the folder flag are dropped
// before anyone tries to map them.
void ListLevelFiles(std::vector<zj::fs::FileEntry>* files, const std::u16string& mask, bool recursive)
{
    zj::fs::GetDefaultFileAccessList().ListFiles(files, zj::fs::CPath(u"levels"), mask, recursive);
    files->erase(std::remove_if(files->begin(), files->end(),
                                [](const zj::fs::FileEntry& file) { return (file.flags & zj::fs::kFileEntryFolder) != 0; }),
                 files->end());
}

// Looks at the last path component only: "levels/_b_a.xml" is a dump, while
// "levels/_b_x/level.xml" is not, since its name starts at 12. A name shorter than three
// characters simply compares unequal.
bool IsDumpFileName(const std::u16string& path)
{
    const size_t separator = path.find_last_of(u"/\\");
    const size_t start = separator == std::u16string::npos ? 0 : separator + 1;
    return path.compare(start, 3, u"_b_") == 0;
}

} // namespace

void CLevelRegistry::ReloadLevels(bool force)
{
    if (!m_levels.empty() && !force)
        return;
    // From here the old entries are gone even if no new file loads. Dumps still shared with a
    // created level outlive this.
    m_levels.clear();
    std::vector<zj::fs::FileEntry> files;
    ListLevelFiles(&files, u"_b_*.xml", false);
    if (files.empty())
        ListLevelFiles(&files, u"level.xml", true);
    if (files.empty()) {
        zj::core::GetLog().Write("qe", 3, "Can not find any level");
        return;
    }
    for (const zj::fs::FileEntry& file : files) {
        auto entry = std::make_unique<CLevelEntry>();
        if (!LoadLevelData(entry.get(), file.path)) {
            zj::core::GetLog().Write("qe", 3, "Can not load level from '%s'", zj::core::ToUtf8(file.path).c_str());
            continue;
        }
        // The id is copied into a key of its own, because GetId refers to bytes inside the entry's
        // dump.
        zj::res::CAssetKey id;
        zj::res::CopyKey(id, entry->GetId());
        // Indexing creates an empty slot for a new id, so a filled slot means a duplicate. It is
        // logged, and the later file in the list replaces the earlier one.
        std::unique_ptr<CLevelEntry>& slot = m_levels[id];
        if (slot != nullptr)
            zj::core::GetLog().Write("qe", 3, "Level '%s' is not unique", id.GetText());
        slot = std::move(entry);
    }
}

bool CLevelRegistry::LoadLevelData(CLevelEntry* entry, const zj::fs::CPath& path)
{
    // Levels made from the previous dumps keep them alive.
    entry->dumps = std::make_shared<CLevelDumps>();
    const std::string name = zj::core::ToUtf8(path);
    const bool loaded = IsDumpFileName(path.GetText()) ? LoadDumpFile(entry, path, name)
                                                       : LoadXmlFile(entry, path, name);
    if (loaded)
        return true;
    // Whatever the failed attempt had mapped or built goes with the old holder, leaving the entry
    // with empty dumps.
    entry->dumps = std::make_shared<CLevelDumps>();
    zj::core::GetLog().Write("qe", 3, "Can not load level data for path '%s'", name.c_str());
    return false;
}

bool CLevelRegistry::LoadDumpFile(CLevelEntry* entry, const zj::fs::CPath& path, const std::string& name)
{
    CLevelDumps& dumps = *entry->dumps;
    if (!zj::fs::GetDefaultFileAccessList().MapFile(path, &dumps.levelDump))
        return false;
    // Set as soon as the mapping exists, so that each failure return below still has the holder
    // release it.
    dumps.owned = true;
    const zj::fs::CDataBlock& file = dumps.levelDump;
    // The size test comes first: neither the magic nor the version byte may be read from a file
    // shorter than the header. For such a file the message shows version 0.
    if (file.size < dump::kHeaderSize || dump::CHeaderView(file.data).Magic() != dump::kMagic) {
        const int version = file.size >= dump::kHeaderSize ? file.data[3] : 0;
        zj::core::ShowMessageBox(1, "Error",
                                 "quest level bindump is corrupted or has incompatible version. Supported version "
                                 "%i, version in bindump %i.\n",
                                 static_cast<int>(dump::kVersion), version);
        return false;
    }
    std::string reason;
    if (!dump::ValidateLevelDump(file.data, file.size, &reason)) {
        zj::core::GetLog().Write("qe", 3, "Level dump '%s' is damaged: %s", name.c_str(), reason.c_str());
        return false;
    }
    // The scripts follow the level dump in the same file. With 5000 bytes and a header size of
    // 4200, they are the 800 bytes at offset 4200. The block is a view into the mapping, so the
    // holder has to release the script dump before the level dump.
    const uint32_t total = dump::CHeaderView(file.data).Size();
    const zj::fs::CDataBlock scripts{file.data + total, file.size - total, zj::fs::kBlockMappingView};
    if (!scripts::LoadScriptDump(&dumps.scriptDump, scripts, false, std::u16string())) {
        zj::core::GetLog().Write("qe", 3, "Can not load script for level");
        return false;
    }
    return true;
}

// The XML text serves twice: parsed, it gives the level dump, and the raw text then goes to the
// script loader. The steps run in that order, and a failed one skips the rest.
bool CLevelRegistry::LoadXmlFile(CLevelEntry* entry, const zj::fs::CPath& path, const std::string& name)
{
    zj::fs::CDataBlock text;
    if (!zj::fs::GetDefaultFileAccessList().MapFile(path, &text))
        return false;
    zj::core::CSettingsGroup document;
    const bool parsed = zj::core::CSettingsGroup::LoadXmlFromMemory(document, text.data, text.size);
    const std::u16string folder = dump::FolderOf(path.GetText());
    CLevelDumps& dumps = *entry->dumps;
    const bool built = parsed && dump::BuildLevelDump(document, folder, name, &dumps.levelDump);
    if (built)
        dumps.owned = true;
    std::string reason;
    bool loaded = false;
    if (built && !dump::ValidateLevelDump(dumps.levelDump.data, dumps.levelDump.size, &reason)) {
        zj::core::GetLog().Write("qe", 3, "Level dump '%s' is damaged: %s", name.c_str(), reason.c_str());
    } else if (built && !scripts::LoadScriptDump(&dumps.scriptDump, text, true, folder)) {
        // The id can be read for this message because the level dump has been built and validated
        // by now.
        zj::core::GetLog().Write("qe", 3, "Can not load script for level '%s'", entry->GetId().GetText());
    } else {
        loaded = built;
    }
    // The failures above fall through to this point instead of returning, so the text is released
    // on each path after a successful mapping.
    zj::fs::CDataBlock::Release(&text);
    return loaded;
}

std::unique_ptr<CLevel> CLevelRegistry::CreateLevel(const char* id, uint32_t user, CSavableState* owner)
{
    if (!m_masksRegistered) {
        m_masksRegistered = true;
        CSceneObjectRegistry& types = SceneObjectRegistry();
        types["mask_begin"] = [](CScene& scene) { return std::make_unique<CMaskBeginObject>(scene); };
        types["mask_end"] = [](CScene& scene) { return std::make_unique<CMaskEndObject>(scene); };
    }
    const size_t length = id != nullptr ? std::strlen(id) : 0;
    // An id of kKeyCapacity characters or more is turned down before it is assigned to the key; a
    // null id counts as empty.
    if (length >= dump::kKeyCapacity)
        return nullptr;
    zj::res::CAssetKey key;
    key.AssignN(zj::core::CKeyString::kNarrow, id, length);
    const CLevelEntry* entry = FindEntry(key);
    if (entry == nullptr)
        return nullptr;
    return std::make_unique<CLevel>(entry->dumps, user, owner);
}

const CLevelEntry* CLevelRegistry::FindEntry(const zj::core::CKeyString& id) const
{
    zj::res::CAssetKey key;
    zj::res::CopyKey(key, id);
    const auto found = m_levels.find(key);
    return found != m_levels.end() ? found->second.get() : nullptr;
}

CLevelRegistry& GetLevelRegistry()
{
    // Kept to the end of the process, as the engine's other singletons are.
    static CLevelRegistry* registry = new CLevelRegistry();
    actions::GetActionsClock();
    return *registry;
}

} // namespace qe
