#pragma once

#include "downloadmgr/src/ContentTypes.h"

#include <string>

namespace downloadmgr {

// What the content list client needs of the item manager that holds it.
class IContentManagerOwner {
public:
    // The content server's base address and the parts of its list file names.
    virtual std::string GetServerUrl() const = 0;
    virtual ContentListKey GetContentListKey() const = 0;
    // Holds the new list's cache.
    virtual gemk::filesystem::Path GetDownloadFolder() const = 0;
    // Holds the current list's cache.
    virtual gemk::filesystem::Path GetStateFolder() const = 0;
    // Called from the client's HTTP worker thread as well as from the owner's thread.
    virtual void PostEvent(const Event& event) = 0;
    // Nothing installed, nothing downloading and nothing installing, so that a new list
    // can become current at once. Owner's thread only.
    virtual bool IsIdle() const = 0;

protected:
    ~IContentManagerOwner() = default;
};

} // namespace downloadmgr
