#pragma once

#include "downloadmgr/src/ContentTypes.h"

namespace downloadmgr {

// What the item downloader needs of the item manager that holds it.
class IItemDownloaderOwner {
public:
    virtual gemk::filesystem::Path GetDownloadFolder() const = 0;
    virtual gemk::filesystem::Path GetInstallFolder() const = 0;
    virtual int GetBlocksCount() const = 0;
    virtual void PostEvent(const Event& event) = 0;

protected:
    ~IItemDownloaderOwner() = default;
};

} // namespace downloadmgr
