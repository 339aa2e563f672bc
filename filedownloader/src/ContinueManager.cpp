/*
 * Keeps the progress of a download in a small JSON file beside its target and resumes from it.
 * LoadStateAndContinue checks the saved state and starts block 0 alone; ContinueOtherBlocks then
 * reads the file again and starts the rest. The second step relies on m_StoredLength and
 * m_StoredWritten, which the first one set, so the order matters. SaveState writes the current
 * blocks, and DeleteState removes the files and clears both numbers. The two length queries
 * compare the remembered length with the one the downloader now has.
 */
#include "filedownloader/src/ContinueManager.h"

#include "filedownloader/src/DownloadTypes.h"
#include "filedownloader/src/IContinuedDownloader.h"
#include "gemkplatform/src/common/Log.h"
#include "gemkplatform/src/entry/Entry.h"
#include "gemkplatform/src/filesystem/FileManager.h"

#include <json/reader.h>
#include <json/value.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

namespace filedownloader {

namespace {

using gemk::filesystem::FileManagerGeneric;
using gemk::filesystem::Path;
using gemk::log::Level;
using gemk::log::Param;
using netlib::converters::JsonArray;
using netlib::converters::JsonObject;

// Loading accepts exactly this number. Raising it makes existing states unusable, and their partly
// loaded targets are deleted with them.
constexpr int kStateVersion = 1;
constexpr int kDownloaderRunning = 0;
// A state is one short line; anything far larger is not one, and is not read into memory.
constexpr uint64_t kMaxStateFileSize = 1024 * 1024;

// The items that close every record of the resume state.
struct SUrlAndPath {
    // Both members are references, so an object of this type must not outlive the url and path it
    // was made from.
    const std::string& url;
    const Path& path;
};

gemk::log::Record& operator<<(gemk::log::Record& record, const SUrlAndPath& items)
{
    return record << "url: " << items.url << "path:" << items.path;
}

Path StatePath(const Path& target)
{
    return target + ".fdstate";
}

Path TemporaryStatePath(const Path& target)
{
    return target + ".fdstate_tmp";
}

std::shared_ptr<FileManagerGeneric> GetFileManager()
{
    const std::shared_ptr<gemk::Entry> entry = gemk::GetGemk();
    return entry ? entry->GetFileManager() : nullptr;
}

// Whether anything at all stands at the path: a folder or a link counts too.
bool Stands(FileManagerGeneric& files, const Path& path)
{
    return files.GetPathType(path) != gemk::filesystem::DirEntry::NONE;
}

// Why the state file cannot be a state, null when it holds a JSON object (in `state`).
const char* ParseStateFile(FileManagerGeneric& files, const Path& path, Json::Value& state)
{
    std::vector<uint8_t> bytes;
    if (files.GetPathType(path) != gemk::filesystem::DirEntry::FILE)
        return "it is not a file";
    // The size is looked up only after the read has failed, to choose between the two reasons.
    if (!files.ReadFileUpTo(path, kMaxStateFileSize, &bytes))
        return files.GetFileSize(path) > kMaxStateFileSize ? "it is too large to be one" : "it cannot be read";
    if (bytes.empty())
        return "it is empty";
    // Whatever a failed parse leaves behind is not a state.
    bool parsed = false;
    // JsonCpp throws on some input, such as nesting that is too deep, instead of returning false.
    // The catch turns that into an ordinary damaged state.
    try {
        const auto* text = reinterpret_cast<const char*>(bytes.data());
        parsed = Json::Reader(Json::Features::strictMode()).parse(text, text + bytes.size(), state, false);
    } catch (const std::exception&) {
        parsed = false;
    }
    return parsed && state.isObject() ? nullptr : "it is not a JSON object";
}

// One saved range, read strictly: both members unsigned integers.
struct SSavedRange {
    uint64_t curPos = 0;
    uint64_t endPos = 0;
};

bool ReadRange(const Json::Value& entry, SSavedRange& range)
{
    // The object test has to come first, because looking up a member by name in a number or string
    // is an error in JsonCpp. A missing member reads as null and fails the integer test, as does a
    // negative number.
    if (!entry.isObject() || !entry["cur_pos"].isUInt64() || !entry["end_pos"].isUInt64())
        return false;
    range.curPos = entry["cur_pos"].asUInt64();
    range.endPos = entry["end_pos"].asUInt64();
    return true;
}

// A range that a block may continue: not empty and inside the file.
bool IsUsableRange(const SSavedRange& range, uint64_t length)
{
    // For a length of 1000, the range 200 to 1000 passes, while 1000 to 1000 and 500 to 1001 do
    // not. An end of 0, which a block has while its end is unknown, fails too.
    return range.curPos < range.endPos && range.endPos <= length;
}

} // namespace

ContinueManager::ContinueManager(IContinuedDownloader* downloader) : m_Downloader(downloader) {}

JsonObject ContinueManager::ReadStateFile(EStateFile* found)
{
    EStateFile ignored;
    EStateFile& outcome = found ? *found : ignored;
    // Stays in force on each early return up to the parse, so having no file manager also counts
    // as missing.
    outcome = EStateFile::Missing;
    const std::shared_ptr<FileManagerGeneric> files = GetFileManager();
    if (!files)
        return JsonObject();
    // The state under its own name; the temporary name only where the state is missing.
    Path path = StatePath(m_Downloader->GetTargetPath());
    // What stands under the main name decides alone: if it turns out to be damaged, the temporary
    // file is not tried in its place.
    if (!Stands(*files, path)) {
        path = TemporaryStatePath(m_Downloader->GetTargetPath());
        if (!Stands(*files, path))
            return JsonObject();
    }
    Json::Value state;
    if (const char* why = ParseStateFile(*files, path, state)) {
        GEMK_LOG(Level::Error).Message("Fdstate cannot be used")
            .AddParam(Param("fdstatePath", path)).AddParam(Param("reason", why))
            << SUrlAndPath{m_Downloader->GetUrl(), m_Downloader->GetTargetPath()};
        outcome = EStateFile::Damaged;
        return JsonObject();
    }
    outcome = EStateFile::Read;
    return JsonObject(state);
}

bool ContinueManager::LoadStateAndContinue()
{
    const std::shared_ptr<FileManagerGeneric> files = GetFileManager();
    if (!files)
        return false;
    EStateFile found = EStateFile::Missing;
    const JsonObject state = ReadStateFile(&found);
    // Only a target that no state was ever kept for may be confirmed whole.
    if (found == EStateFile::Missing)
        return files->Exists(m_Downloader->GetTargetPath()) && ContinueWholeFile();
    // Whatever makes ContinueFromState return false, the target file is deleted along with the
    // state. A check added there should therefore fail only when the bytes already loaded are of
    // no use.
    if (found == EStateFile::Damaged || !ContinueFromState(state)) {
        StartAfresh(*files);
        return false;
    }
    return true;
}

// A state file that is not used leaves no state and no target behind: a full-size target
// without its state would later be taken for a whole file.
void ContinueManager::StartAfresh(FileManagerGeneric& files)
{
    // This also zeroes the stored length and written count, which ContinueFromState may have set
    // before it gave up.
    DeleteState();
    const Path& target = m_Downloader->GetTargetPath();
    // Only a plain file is removed; a folder standing at the target path is left alone.
    if (files.GetPathType(target) == gemk::filesystem::DirEntry::FILE)
        files.DeleteFile(target);
}

bool ContinueManager::ContinueFromState(const JsonObject& state)
{
    const std::shared_ptr<FileManagerGeneric> files = GetFileManager();
    if (!files)
        return false;
    const std::string& url = m_Downloader->GetUrl();
    const Path& target = m_Downloader->GetTargetPath();
    const SUrlAndPath items{url, target};
    const int version = state.GetValue<int>("version");
    if (version != kStateVersion) {
        GEMK_LOG(Level::Warning) << "Unsupported fdstate version" << version << items;
        return false;
    }
    const std::string storedUrl = state.GetValue<std::string>("url");
    // The addresses are compared as plain text, so even a changed query parameter makes the state
    // unusable.
    if (storedUrl != url) {
        GEMK_LOG(Level::Warning) << "Urls in fdstate and requested download are not the same:" << storedUrl << items;
        return false;
    }
    m_StoredLength = state.GetValue<uint64_t>("length");
    m_StoredWritten = state.GetValue<uint64_t>("written");
    if (m_StoredLength == 0) {
        GEMK_CHECK(m_StoredLength != 0, "Nothing to continue, length equals 0");
        return false;
    }
    if (!files->Exists(target)) {
        GEMK_LOG(Level::Warning) << "File not found. Can't continue" << items;
        return false;
    }
    // The target must have the full length of the download, not the number of bytes received so
    // far. Which parts of it are still to be filled is known only from the saved blocks.
    const uint64_t fileSize = files->GetFileSize(target);
    if (fileSize != m_StoredLength) {
        GEMK_LOG(Level::Warning).Message("File has incorrect size. Can't continue")
            .AddParam(Param("fileSize", fileSize))
            << items;
        return false;
    }
    // More bytes written than the file holds cannot be true of any saved download.
    if (m_StoredWritten > m_StoredLength) {
        GEMK_LOG(Level::Warning).Message("Fdstate has more bytes written than its length. Can't continue")
            .AddParam(Param("written", m_StoredWritten)).AddParam(Param("length", m_StoredLength))
            << items;
        return false;
    }
    // With every byte already written there is no block to start, and the downloader's own
    // completion check decides the result.
    if (m_StoredLength == m_StoredWritten) {
        m_Downloader->SetLength(m_StoredLength);
        m_Downloader->SetWritten(m_StoredWritten);
        return m_Downloader->CheckCompletion();
    }
    const JsonArray blocks = state.HasValue("blocks") ? state.GetValue<JsonArray>("blocks") : JsonArray();
    if (blocks.GetSize() == 0) {
        GEMK_LOG(Level::Error) << "Fdstate doesn't have information about blocks. Can't continue" << items;
        return false;
    }
    if (blocks.GetSize() > kMaxBlocksCount) {
        GEMK_LOG(Level::Warning).Message("Fdstate has more blocks than a download runs. Can't continue")
            .AddParam(Param("blocks", blocks.GetSize()))
            << items;
        return false;
    }
    // Every later subtraction and write relies on ranges inside the file.
    std::vector<SSavedRange> ranges(blocks.GetSize());
    // All ranges are checked before anything starts. A bad third block thus fails the load while
    // block 0 is not yet running, and the caller can still delete the files.
    for (uint32_t i = 0; i < blocks.GetSize(); ++i) {
        if (!ReadRange(blocks.GetJsonValue()[i], ranges[i]) || !IsUsableRange(ranges[i], m_StoredLength)) {
            GEMK_LOG(Level::Warning).Message("Fdstate has a block outside the file. Can't continue")
            .AddParam(Param("block", i))
            << items;
            return false;
        }
    }
    m_Downloader->SetDownloaderState(kDownloaderRunning);
    m_Downloader->SetDownloadState(kStartedDownloadState);
    // The other ranges are only checked here; ContinueOtherBlocks starts them from index 1.
    m_Downloader->StartBlock(0, ranges[0].curPos, ranges[0].endPos);
    return true;
}

bool ContinueManager::ContinueWholeFile()
{
    const std::shared_ptr<FileManagerGeneric> files = GetFileManager();
    const uint64_t size = files ? files->GetFileSize(m_Downloader->GetTargetPath()) : 0;
    m_StoredLength = size;
    // One byte is counted as missing because block 0 below requests just the range [0, 1). For a
    // file of 1000 bytes the count is 999, and that single byte brings it back to 1000. An empty
    // file gives 0 and avoids the wrap below zero.
    m_StoredWritten = size != 0 ? size - 1 : 0;
    m_Downloader->SetDownloaderState(kDownloaderRunning);
    m_Downloader->SetDownloadState(kStartedDownloadState);
    m_Downloader->StartBlock(0, 0, 1);
    return true;
}

bool ContinueManager::ContinueOtherBlocks()
{
    // Set before the state is read, because a target continued as a whole file has no state and
    // leaves at the next return.
    m_Downloader->SetWritten(m_StoredWritten);
    const JsonObject state = ReadStateFile();
    if (state.IsEmpty())
        return true;
    const JsonArray blocks = state.HasValue("blocks") ? state.GetValue<JsonArray>("blocks") : JsonArray();
    // The limit is only raised here, before the blocks start; a smaller saved count leaves it as
    // it is.
    if (blocks.GetSize() > m_Downloader->GetMaxBlocks())
        m_Downloader->SetMaxBlocks(blocks.GetSize());
    // The file may have changed since it was loaded: its ranges are checked again.
    const uint32_t count = std::min<uint32_t>(blocks.GetSize(), kMaxBlocksCount);
    // Index 0 was started by the load. Since that block may already be running, a bad range is
    // skipped with a warning here instead of failing the whole download.
    for (uint32_t i = 1; i < count; ++i) {
        SSavedRange range;
        if (ReadRange(blocks.GetJsonValue()[i], range) && IsUsableRange(range, m_StoredLength))
            m_Downloader->StartBlock(i, range.curPos, range.endPos);
        else
            GEMK_LOG(Level::Warning).Message("Fdstate has a block outside the file. Skipping it")
            .AddParam(Param("block", i))
            << SUrlAndPath{m_Downloader->GetUrl(), m_Downloader->GetTargetPath()};
    }
    return true;
}

bool ContinueManager::SaveState()
{
    const std::string& url = m_Downloader->GetUrl();
    const Path& target = m_Downloader->GetTargetPath();
    const SUrlAndPath items{url, target};
    const Path statePath = StatePath(target);
    const Path temporaryPath = TemporaryStatePath(target);

    JsonObject state;
    state.SetValue("version", Json::Value(kStateVersion));
    state.SetValue("length", Json::Value(Json::UInt64(m_Downloader->GetLength())));
    state.SetValue("written", Json::Value(Json::UInt64(m_Downloader->GetWritten())));
    state.SetValue("url", Json::Value(url));
    JsonArray blocks;
    // Finished blocks are left out and the numbers are not saved, so a block may come back under
    // another one. If block 0 is complete and 1 and 2 are not, those two are resumed as 0 and 1.
    for (const auto& [number, block] : m_Downloader->GetBlocks()) {
        if (block.IsComplete())
            continue;
        Json::Value entry(Json::objectValue);
        // m_CurPos covers only bytes already written to the file. Those still in the block's
        // buffer are not part of the state and are requested again after a resume.
        entry["cur_pos"] = Json::UInt64(block.m_CurPos);
        entry["end_pos"] = Json::UInt64(block.m_EndPos);
        blocks.Append(entry);
    }
    // The array is written even when it is empty. Loading accepts that only if written equals
    // length.
    state.SetValue("blocks", blocks.GetJsonValue());
    const netlib::NetworkData text = state.ToNetworkData();

    const std::shared_ptr<FileManagerGeneric> files = GetFileManager();
    // The old temporary file is dealt with only after this write has succeeded, so a failed write
    // does not cost a state that exists under that name alone.
    if (!files || !files->WriteFileDurably(statePath, text.data.get(), text.size)) {
        GEMK_LOG(Level::Error).Message("Can't write fdstate")
            .AddParam(Param("fdstatePath", statePath)).AddParam(Param("reason", std::strerror(errno)))
            << items;
        return false;
    }
    // A temporary an earlier writer left would only be read where the state is missing.
    if (files->GetPathType(temporaryPath) == gemk::filesystem::DirEntry::FILE)
        files->DeleteFile(temporaryPath);
    return true;
}

void ContinueManager::DeleteState()
{
    if (const std::shared_ptr<FileManagerGeneric> files = GetFileManager()) {
        // Both names have to go: a temporary file left behind would be read as the state as soon
        // as the main one is missing.
        for (const Path& path : {StatePath(m_Downloader->GetTargetPath()), TemporaryStatePath(m_Downloader->GetTargetPath())}) {
            if (files->GetPathType(path) == gemk::filesystem::DirEntry::FILE)
                files->DeleteFile(path);
        }
    }
    // Zero stands for no remembered download and makes both length queries below return false.
    m_StoredLength = 0;
    m_StoredWritten = 0;
}

bool ContinueManager::IsStoredLengthEqual() const
{
    // Not the opposite of IsStoredLengthDifferent: with nothing remembered both are false. With
    // 1000 stored, a length of 1000 makes this one true and a length of 1200 the other.
    return m_StoredLength != 0 && m_StoredLength == m_Downloader->GetLength();
}

bool ContinueManager::IsStoredLengthDifferent() const
{
    return m_StoredLength != 0 && m_StoredLength != m_Downloader->GetLength();
}

} // namespace filedownloader
