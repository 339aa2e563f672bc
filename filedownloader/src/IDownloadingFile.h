#pragma once

#include "filedownloader/src/DownloadTypes.h"
#include "netlib/src/Duration.h"

namespace filedownloader {

// One download as its caller sees it. Every operation may be called from any thread.
class IDownloadingFile {
public:
    virtual ~IDownloadingFile() = default;
    virtual bool IsFinished() const = 0;       // completed, failed or cancelled
    virtual bool IsStateSucceeded() const = 0; // completed
    virtual bool IsStateFailed() const = 0;    // failed or cancelled
    virtual const DownloadRequest& GetRequest() const = 0;
    virtual int GetState() const = 0;
    virtual DownloadProgress GetProgress() const = 0;
    virtual int GetError() const = 0;
    virtual gemk::filesystem::Path GetTargetPath() const = 0;
    virtual gemk::filesystem::Path GetSecondPath() const = 0;
    // Until finished: 0 without limit; true when finished.
    virtual bool Wait(const netlib::Duration& timeout) = 0;
    virtual void Restart() = 0;
    virtual void Cancel(bool deleteFiles) = 0;
};

} // namespace filedownloader
