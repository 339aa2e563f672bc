#pragma once

#include "gemkplatform/src/filesystem/Path.h"

#include <cstdint>
#include <string>

namespace filedownloader {

// Per-download settings; the listed values stand for the queue's defaults.
struct DownloadParameters {
    gemk::filesystem::Path tempDirectory; // folder of the downloaded file; empty: default
    uint64_t connectTimeout = 0;          // 100-ns ticks; 0: default
    int blocksCount = 1;                  // most ranges fetched at once; 1: default
    bool confirmCompletion = false;       // confirm a download in blocks; false: default
};

struct DownloadRequest {
    std::string url; // used as given
    DownloadParameters parameters;
};

struct DownloadProgress {
    uint64_t downloaded = 0; // bytes written to the target file
    uint64_t total = 0;      // the file's length, 0 while unknown
    float speed = 0.0f;      // bytes per second over every block request
};

enum DownloadState : int {
    kQueuedDownloadState = 0,
    kStartedDownloadState = 1,
    kDownloadingDownloadState = 2,
    kCompletedDownloadState = 3,
    kFailedDownloadState = 4,
    kCancelledDownloadState = 5,
};

enum DownloadError : int {
    kNoDownloadError = 0,
    kFileDownloadError = 1,        // the target file could not be sized, opened or written
    kDiskSpaceDownloadError = 2,   // not enough free space
    kNotFoundDownloadError = 3,    // the server answered 404
    kServerDownloadError = 4,      // another status than 200, 206 or 404
    kTooManyErrorsDownloadError = 5, // 10 transfer errors in a row
};

inline bool IsFinishedDownloadState(int state)
{
    return state == kCompletedDownloadState || state == kFailedDownloadState || state == kCancelledDownloadState;
}

} // namespace filedownloader
