#pragma once

#include "netlib/src/converters/JsonObject.h"

#include <cstdint>

namespace gemk::filesystem {
class FileManagerGeneric;
}

namespace filedownloader {

class IContinuedDownloader;

// The resume state of one download: "<target>.fdstate", a one-line JSON object with the
// file's length, the bytes written and the ranges still missing, read by a later
// download of the same URL into the same folder. It is replaced whole by the durable
// writer; "<target>.fdstate_tmp", which earlier writers left while writing, is read where
// the state is missing. A state file that stands but cannot be used starts the download
// afresh, without the target; only a target without any state is confirmed whole.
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
    enum class EStateFile { Missing, Damaged, Read };
    // An empty object when neither file stands, or (Damaged, with a logged line) when the
    // one that stands is no JSON object of at most 1 MiB.
    netlib::converters::JsonObject ReadStateFile(EStateFile* found = nullptr);
    // No state but a target file: ask for its first byte only.
    bool ContinueWholeFile();

    uint64_t GetStoredLength() const { return m_StoredLength; }
    uint64_t GetStoredWritten() const { return m_StoredWritten; }

private:
    bool ContinueFromState(const netlib::converters::JsonObject& state);
    void StartAfresh(gemk::filesystem::FileManagerGeneric& files);

    IContinuedDownloader* m_Downloader;
    uint64_t m_StoredLength = 0;
    uint64_t m_StoredWritten = 0;
};

} // namespace filedownloader
