#pragma once

#include <memory>

namespace filedownloader {

class DownloadingFile;

// The block downloader of one download, as the download and its queue drive it.
class IFileDownloader {
public:
    virtual ~IFileDownloader() = default;
    virtual void SetMaxBlocks(unsigned int count) = 0; // 0 is taken as 1
    virtual void SetConfirmCompletion(bool confirm) = 0;
    virtual void StartDownload(const std::shared_ptr<DownloadingFile>& file) = 0;
    virtual void Cancel(bool deleteFiles) = 0;
    virtual void Restart() = 0;
    virtual const std::shared_ptr<DownloadingFile>& GetDownloadingFile() = 0;
    virtual bool IsFinished() = 0;
};

} // namespace filedownloader
