#include "game/social/AvatarCache.h"

#include "engine/core/TextConversion.h"
#include "engine/fs/FileManager.h"
#include "engine/graphics/TextureBuilder.h"
#include "game/app/ApplicationLink.h"
#include "game/app/Events.h"
#include "game/app/GameApplication.h"
#include "game/app/GameAccessors.h"
#include "game/app/Value.h"

#include <cstring>
#include <string_view>

namespace game {

namespace {

// The image kinds told by their first bytes, in the order they are tried: the first n
// bytes must match and more than n must have been read.
struct ImageSignature {
    const char* bytes;
    size_t length;
    const char16_t* extension;
};
const ImageSignature kSignatures[] = {
    {"\xFF\xD8\xFF\xE0", 4, u".jpg"},
    {"\x89PNG\r\n\x1A\n", 8, u".png"},
    {"GIF87a", 6, u".gif"},
    {"GIF89a", 6, u".gif"},
    {"BM", 2, u".bmp"},
};
constexpr uint32_t kHeadBytes = 16;

bool IsSeparator(char16_t c)
{
    return c == u'/' || c == u'\\';
}

// Only web addresses are downloaded: an address from the network must not name a local
// file or any other scheme.
bool IsWebAddress(std::string_view url)
{
    return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}

// The text with every "\" as "/".
std::u16string ForwardSlashes(std::u16string text)
{
    for (char16_t& c : text) {
        if (c == u'\\')
            c = u'/';
    }
    return text;
}

// The file's name when the file stands directly in folder (no further separator, not a
// dot name); empty otherwise.
std::u16string NameInFolder(const zj::fs::CPath& file, const zj::fs::CPath& folder)
{
    std::u16string base = ForwardSlashes(folder.GetText());
    while (!base.empty() && base.back() == u'/')
        base.pop_back();
    const std::u16string text = ForwardSlashes(file.GetText());
    if (base.empty() || text.size() <= base.size() + 1 || text.compare(0, base.size(), base) != 0 ||
        text[base.size()] != u'/')
        return {};
    std::u16string name = text.substr(base.size() + 1);
    if (name.find(u'/') != std::u16string::npos || name == u"." || name == u"..")
        return {};
    return name;
}

// The extension of the file's kind by its first bytes, or null.
const char16_t* DetectExtension(const zj::fs::CPath& file)
{
    zj::fs::CFileManager& files = zj::fs::GetFileManager();
    unsigned char head[kHeadBytes] = {};
    uint32_t read = 0;
    if (zj::fs::FileDescription* handle = files.Open(file, zj::fs::kFileRead)) {
        read = files.Read(handle, head, kHeadBytes);
        files.Close(handle);
    }
    for (const ImageSignature& signature : kSignatures) {
        if (read > signature.length && std::memcmp(head, signature.bytes, signature.length) == 0)
            return signature.extension;
    }
    return nullptr;
}

} // namespace

std::map<std::string, AvatarEntry>& AvatarCache::Table()
{
    static std::map<std::string, AvatarEntry> s_table;
    return s_table;
}

zj::graphics::CTexture* AvatarCache::GetImage(const std::string& url)
{
    if (url.empty())
        return nullptr;
    std::map<std::string, AvatarEntry>& table = Table();
    const auto found = table.find(url);
    if (found == table.end()) {
        StartDownload(url);
        return nullptr;
    }
    return found->second.texture.get();
}

zj::fs::CPath AvatarCache::GetFolder()
{
    CGameApplication* application = GetGameApplication();
    std::u16string folder = application ? application->GetCachePath() : std::u16string();
    if (folder.empty() || !IsSeparator(folder.back()))
        folder += u'/';
    return zj::fs::CPath(folder + u"avatars");
}

void AvatarCache::StartDownload(const std::string& url)
{
    // From here on the address counts as downloading (or failed): no second download.
    if (!IsWebAddress(url)) {
        Table()[url] = AvatarEntry();
        return;
    }
    zj::fs::CPath folder = GetFolder();
    zj::fs::CFileManager& files = zj::fs::GetFileManager();
    if (!files.IsDirectory(folder))
        files.CreateFolders(folder);
    Table()[url] = AvatarEntry();
    DebugPrint("Downloading avatar from %s", url.c_str());
    CGameApplication* application = GetGameApplication();
    if (api::IDownloadFile* download = application ? application->GetDownloadFile() : nullptr)
        download->StartDownload(url, folder, std::string(), &AvatarCache::OnDownloaded);
}

void AvatarCache::OnDownloaded(const std::shared_ptr<api::IDownloadFile::Status>& status)
{
    if (!status)
        return;
    const zj::fs::CPath downloaded = status->GetFilePath();
    DebugPrint("Downloaded avatar %s", zj::core::WideToUtf8(downloaded.GetText()).c_str());
    const std::string url = status->GetUrl();
    std::map<std::string, AvatarEntry>& table = Table();
    const auto found = table.find(url);
    if (found == table.end())
        return;
    AvatarEntry& entry = found->second;
    entry.file = FixImageFileExtension(downloaded, GetFolder());
    entry.texture = entry.file.IsEmpty() ? nullptr : zj::misc::imagelib::CreateTextureFromFile(entry.file);
    Value event = MakeEvent("avater_downloaded");
    EventParam(event, "url") = url;
    SendEvent(event);
}

void AvatarCache::Clear()
{
    Table().clear();
}

const AvatarEntry* AvatarCache::FindEntry(const std::string& url)
{
    const std::map<std::string, AvatarEntry>& table = Table();
    const auto found = table.find(url);
    return found == table.end() ? nullptr : &found->second;
}

zj::fs::CPath FixImageFileExtension(const zj::fs::CPath& file, const zj::fs::CPath& folder)
{
    if (file.IsEmpty())
        return {};
    const char16_t* extension = DetectExtension(file);
    if (!extension)
        return {};
    // The download plug-in names files by their address inside the folder; a file
    // anywhere else is not renamed.
    if (NameInFolder(file, folder).empty())
        return {};
    zj::fs::CPath renamed(file.GetText() + extension, file.GetKind());
    zj::fs::CFileManager& files = zj::fs::GetFileManager();
    zj::fs::CPath target = renamed;
    // Rename replaces a file; a folder (or whatever it holds) is never removed for it.
    if (files.IsDirectory(target))
        return {};
    if (!files.Rename(renamed, file))
        return {};
    return renamed;
}

} // namespace game
