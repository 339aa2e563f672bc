#include "downloadmgr/src/StateSupport.h"

#include "gemkplatform/src/common/Log.h"
#include "gemkplatform/src/entry/Entry.h"
#include "gemkplatform/src/filesystem/FileManager.h"

namespace downloadmgr::detail {

using gemk::log::Level;

std::shared_ptr<gemk::filesystem::FileManagerGeneric> GetFileManager()
{
    const std::shared_ptr<gemk::Entry> entry = gemk::GetGemk();
    return entry ? entry->GetFileManager() : nullptr;
}

std::vector<uint8_t> ReadBounded(gemk::filesystem::FileManagerGeneric& files, const gemk::filesystem::Path& path,
    uint64_t maxBytes)
{
    std::vector<uint8_t> bytes;
    if (!files.ReadFileUpTo(path, maxBytes, &bytes) && files.GetFileSize(path) > maxBytes)
        GEMK_LOG(Level::Error).Message("File is larger than it may be. Ignoring it")
            .AddParam(gemk::log::Param("path", path)).AddParam(gemk::log::Param("limit", maxBytes));
    return bytes;
}

void LogMissingItemAttribute(const std::string& name, const std::string& id)
{
    if (name == "id") {
        GEMK_LOG(Level::Error) << "id attribute is empty. State for item can not be applied";
        return;
    }
    GEMK_LOG(Level::Error) << name + " attribute is empty. State for item" << id << "can not be applied";
}

void LogMissingFileAttribute(const std::string& name, const char* keyName, const std::string& keyValue,
    const std::string& id)
{
    if (name == keyName) {
        GEMK_LOG(Level::Error) << name + " attribute is empty. State for file in item" << id << "can not be applied";
        return;
    }
    GEMK_LOG(Level::Error) << name + " attribute is empty. State for file" << keyValue << "in item" << id
                           << "can not be applied";
}

} // namespace downloadmgr::detail
