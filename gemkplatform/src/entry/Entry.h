#pragma once

#include <memory>

namespace filedownloader {
class IDownloadManager;
}
namespace downloadmgr {
class IDownloadManager;
}
namespace leaderboard {
class ILeaderboardClient;
}
namespace profilelib {
class ISyncServerClient;
}
namespace netlib {
class ISessionManager;
}

namespace gemk {

class EnvInfoGeneric;
namespace filesystem {
class FileManagerGeneric;
}

// The process's one way to the platform services. Callers keep what a getter returns,
// never the entry itself, and ask anew at each use.
class Entry {
public:
    virtual ~Entry() = default;
    virtual std::shared_ptr<EnvInfoGeneric> GetEnvInfo() = 0;
    virtual std::shared_ptr<filesystem::FileManagerGeneric> GetFileManager() = 0;
    virtual std::shared_ptr<netlib::ISessionManager> GetNetLib() = 0;
    // With shared true the one shared service; with false a new private one.
    virtual std::shared_ptr<filedownloader::IDownloadManager> GetFileDownloader(bool shared) = 0;
    virtual std::shared_ptr<downloadmgr::IDownloadManager> GetDownloadManager(bool shared) = 0;
    virtual std::shared_ptr<leaderboard::ILeaderboardClient> GetLeaderboard(bool shared) = 0;
    virtual std::shared_ptr<profilelib::ISyncServerClient> GetProfileLib(bool shared) = 0;
};

// The installed entry; empty while there is none. Safe from any thread.
std::shared_ptr<Entry> GetGemk();

// Counted release of the entry that CreateGemk made (gemkplatform/src/entry/impl): the
// call that matches the first CreateGemk shuts the entry's services down and clears it.
// Called from the main thread only.
void DestroyGemk();

namespace detail {

// What the holder keeps: an entry that can also release its services.
class EntryBase : public Entry {
public:
    virtual void Shutdown() = 0;
};

} // namespace detail
} // namespace gemk
