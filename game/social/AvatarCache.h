#pragma once

// The friends' pictures by web address: the first request downloads the picture into the
// "avatars" folder of the cache path, gives the file the extension of its real image kind
// and decodes it; later requests get that texture. One table serves the whole program;
// the handle objects carry nothing of it. Main thread only.
#include "engine/fs/Path.h"
#include "game/app/api/DownloadFile.h"

#include <map>
#include <memory>
#include <string>

namespace zj::graphics {
class CTexture;
}

namespace game {

struct AvatarEntry {
    // The downloaded, renamed file; empty while downloading or after a failure.
    zj::fs::CPath file;
    // Null until the file is decoded; stays null after a failure.
    std::shared_ptr<zj::graphics::CTexture> texture;
};

class AvatarCache {
public:
    // The texture of the address, or null while it is not ready or after a failure.
    // The first request for an address starts its download; "" is never downloaded. The
    // table keeps the texture alive until Clear.
    zj::graphics::CTexture* GetImage(const std::string& url);

    // Marks the address as downloading and asks the download plug-in for it. Only
    // "http://" and "https://" addresses are downloaded; others end failed at once.
    static void StartDownload(const std::string& url);
    // The download plug-in's completion: names the file by its kind, decodes it and
    // sends "avater_downloaded" {"url"}. Nothing when the address is no longer cached.
    static void OnDownloaded(const std::shared_ptr<api::IDownloadFile::Status>& status);
    // Forgets every entry and releases every texture.
    static void Clear();
    // The cache path, "/" unless it ends in a separator, "avatars".
    static zj::fs::CPath GetFolder();
    // The entry of the address, or null; for inspection.
    static const AvatarEntry* FindEntry(const std::string& url);

private:
    static std::map<std::string, AvatarEntry>& Table();
};

// Appends ".jpg" (JFIF), ".png", ".gif" or ".bmp" to a downloaded file by its first bytes
// and renames it so; the renamed path, or the empty path when the kind is unknown. The
// file is renamed only when it lies directly in folder, and only over a regular file or
// nothing: anything else there gives the empty path and nothing is deleted.
zj::fs::CPath FixImageFileExtension(const zj::fs::CPath& file, const zj::fs::CPath& folder);

} // namespace game
