#pragma once

#include "filedownloader/src/Block.h"
#include "gemkplatform/src/filesystem/Path.h"

#include <cstdint>
#include <string>

namespace filedownloader {

// Most blocks one download runs at once, whatever its caller or a resume state asks: each
// is a connection of its own with a buffer, so the count stays within what a server and
// this process serve sensibly.
inline constexpr unsigned int kMaxBlocksCount = 128;

// What the resume state reads and drives of its block downloader. Called under the
// downloader's mutex.
class IContinuedDownloader {
public:
    virtual ~IContinuedDownloader() = default;
    virtual const std::string& GetUrl() const = 0;
    virtual const gemk::filesystem::Path& GetTargetPath() const = 0;
    virtual uint64_t GetLength() const = 0;
    virtual void SetLength(uint64_t length) = 0;
    virtual uint64_t GetWritten() const = 0;
    virtual void SetWritten(uint64_t written) = 0;
    // The downloader's own state, not the download's.
    virtual void SetDownloaderState(int state) = 0;
    virtual unsigned int GetMaxBlocks() const = 0;
    virtual void SetMaxBlocks(unsigned int count) = 0;
    virtual const BlockTable& GetBlocks() const = 0;
    // Starts block `number` over [start, end).
    virtual void StartBlock(uint32_t number, uint64_t start, uint64_t end) = 0;
    // Completes the download when every byte is written; true when it did.
    virtual bool CheckCompletion() = 0;
    // The download's SetState.
    virtual void SetDownloadState(int state) = 0;
};

} // namespace filedownloader
