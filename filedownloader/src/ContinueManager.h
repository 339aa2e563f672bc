#pragma once

#include "netlib/src/converters/JsonObject.h"

#include <cstdint>

namespace filedownloader {

class IContinuedDownloader;

// The resume state of one download: "<target>.fdstate", a one-line JSON object with the
// file's length, the bytes written and the ranges still missing, read by a later
// download of the same URL into the same folder. While it is written the state goes to
// "<target>.fdstate_tmp" first, so the ".fdstate" file is only ever replaced whole.
class ContinueManager {
public:
    // The downloader owns the manager and outlives it.
    explicit ContinueManager(IContinuedDownloader* downloader);

    // True when the download was continued or found complete; false: start from nothing.
    bool LoadStateAndContinue();
    bool SaveState();
    void DeleteState();
    // Starts the saved blocks after the first, once the length is confirmed.
    bool ContinueOtherBlocks();
    bool IsStoredLengthEqual() const;
    bool IsStoredLengthDifferent() const;
    // An empty object when neither file holds anything.
    netlib::converters::JsonObject ReadStateFile();
    // No state but a target file: ask for its first byte only.
    bool ContinueWholeFile();

    uint64_t GetStoredLength() const { return m_StoredLength; }
    uint64_t GetStoredWritten() const { return m_StoredWritten; }

private:
    IContinuedDownloader* m_Downloader;
    uint64_t m_StoredLength = 0;
    uint64_t m_StoredWritten = 0;
};

} // namespace filedownloader
