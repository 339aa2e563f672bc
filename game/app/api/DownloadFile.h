#pragma once

#include "engine/fs/Path.h"
#include "game/app/api/Plugin.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace game::api {

// The file download plug-in. The file goes into an existing folder under a name the
// downloader chooses; the completion callback runs on the main thread, from Update.
class IDownloadFile : public IPlugin {
public:
    // One download, shared by the plug-in and whoever waits for it.
    class Status {
    public:
        // The codes are compared by callers, so the numbering is fixed.
        enum State : int32_t {
            StateSucceeded = 0,
            StateFailed = 1,
            StateRunning = 2,
        };
        enum Error : int32_t {
            ErrorNone = 0,
            ErrorNotFound = 1,
            ErrorDiskSpace = 2,
            // The file could not be opened or written.
            ErrorFile = 3,
            // Any other server error.
            ErrorServer = 4,
            ErrorTooManyErrors = 5,
        };

        virtual ~Status() = default;
        virtual std::string GetUrl() const = 0;
        // The downloaded file.
        virtual zj::fs::CPath GetFilePath() const = 0;
        // The total length in bytes; 0 while unknown.
        virtual uint64_t GetProgressSecond() const = 0;
        // The bytes written.
        virtual uint64_t GetProgressFirst() const = 0;
        // The speed in bytes per second.
        virtual uint64_t GetProgressThird() const = 0;
        virtual const std::string& GetStoredValue() const = 0;
        // One of State.
        virtual int32_t GetState() const = 0;
        // One of Error.
        virtual int32_t GetError() const = 0;
    };

    using Callback = std::function<void(const std::shared_ptr<Status>&)>;

    // Empty when the download was not started.
    virtual std::shared_ptr<Status> StartDownload(const std::string& url, const zj::fs::CPath& folder,
                                                  const std::string& text, Callback callback) = 0;
};

} // namespace game::api
