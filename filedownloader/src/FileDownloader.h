#pragma once

#include "filedownloader/src/Block.h"
#include "filedownloader/src/ContinueManager.h"
#include "filedownloader/src/DownloadTypes.h"
#include "filedownloader/src/IContinuedDownloader.h"
#include "filedownloader/src/IFileDownloader.h"
#include "netlib/src/HttpHeaders.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace gemk::filesystem {
class File;
}

namespace filedownloader {

class DownloadingFile;

// A start and an exclusive end per range number.
struct SRange {
    uint64_t start = 0;
    uint64_t end = 0;
};
using RangeTable = std::vector<SRange>;

// `count` ranges of length / count bytes, the last one taking the remainder.
RangeTable SplitRange(uint64_t length, uint32_t count);

// Whether a new request for the upper half of `remaining` bytes ends sooner than the
// block alone at `ownSpeed`, from the speeds and latencies (ticks) of every block.
bool ShouldSplit(uint64_t remaining, float ownSpeed, const std::vector<float>& speeds,
    const std::vector<uint64_t>& latencies);

// Of blocks that may be split, the one with the most remaining bytes, the lowest number
// among equals.
struct SSplitCandidate {
    uint32_t number = 0;
    uint64_t remaining = 0;
};
const SSplitCandidate* ChooseBlockToSplit(const std::vector<SSplitCandidate>& candidates);

// The text after the first "/" behind "://", up to "?" or "#"; not unescaped, so it is
// untrusted text that nothing here opens.
std::string GetUrlPath(const std::string& url);

// What a first answer's headers say of the file: its length (0 when unknown) from the
// total of "Content-Range", else "Content-Length"; byte ranges are served when that total
// is known or "Accept-Ranges" is exactly "bytes".
struct SLengthAndRanges {
    uint64_t length = 0;
    bool ranges = false;
};
SLengthAndRanges ReadLengthAndRanges(const netlib::HttpHeaders& headers);

// RFC 3986 resolution of a "Location" against the URL that got it; an absolute one stays
// as it is. Empty when it cannot be resolved or names another scheme than http or https.
std::string ResolveRedirect(const std::string& base, const std::string& location);

// The file name the server suggests for `url`: its path with "\" separators, or
// "index.html"; one without an extension takes the table's for the whole "Content-Type",
// else ".bin". Untrusted text: it is only stored.
gemk::filesystem::Path GetServerFileName(const std::string& url, const netlib::HttpHeaders& headers);

// The extension (without its dot) of the first media type of the table that equals
// `mediaType` exactly, letter case included; a value with parameters is not found. Null
// when none does.
const char* GetExtensionForMediaType(const std::string& mediaType);

// Downloads one file over HTTP: one stream when the server serves no ranges, else blocks
// fetched in parallel and written at their positions, with a resume state saved beside
// the target about once a second. Always made through std::make_shared.
class FileDownloader : public IFileDownloader, public IContinuedDownloader,
                       public std::enable_shared_from_this<FileDownloader> {
public:
    enum State : int {
        kWaitingState = 0,
        kStreamState = 1,
        kBlocksState = 2,
        kStaleResumeState = 3,
        kConfirmingState = 4,
        kCompletedState = 5,
        kStoppedState = 6,
    };
    static constexpr uint32_t kMainBlockN = 0;
    static constexpr int kMaxErrors = 10;

    explicit FileDownloader(int poolId);
    ~FileDownloader() override;
    FileDownloader(const FileDownloader&) = delete;
    FileDownloader& operator=(const FileDownloader&) = delete;

    void SetMaxBlocks(unsigned int count) override;
    void SetConfirmCompletion(bool confirm) override;
    void StartDownload(const std::shared_ptr<DownloadingFile>& file) override;
    void Cancel(bool deleteFiles) override;
    void Restart() override;
    const std::shared_ptr<DownloadingFile>& GetDownloadingFile() override;
    bool IsFinished() override;
    // Deletes the target and its resume state and starts from nothing, never resuming.
    void StartFreshDownload(const std::shared_ptr<DownloadingFile>& file);

    int GetState() const;

    // What the split decision reads of a block's request.
    struct SBlockReading {
        float speed = 0.0f;   // bytes per second
        uint64_t latency = 0; // ticks to the first byte
    };

    // What the resume state drives.
    const std::string& GetUrl() const override { return m_Url; }
    const gemk::filesystem::Path& GetTargetPath() const override { return m_TargetPath; }
    uint64_t GetLength() const override { return m_Length; }
    void SetLength(uint64_t length) override { m_Length = length; }
    uint64_t GetWritten() const override { return m_Written; }
    void SetWritten(uint64_t written) override { m_Written = written; }
    void SetDownloaderState(int state) override { m_State = state; }
    unsigned int GetMaxBlocks() const override { return m_MaxBlocks; }
    const BlockTable& GetBlocks() const override { return m_Blocks; }
    void StartBlock(uint32_t number, uint64_t start, uint64_t end) override;
    bool CheckCompletion() override;
    void SetDownloadState(int state) override;

private:
    using Lock = std::lock_guard<std::recursive_mutex>;
    using Clock = std::chrono::steady_clock;

    // What the downloader knows of a block's current request.
    struct SRun {
        uint64_t serial = 0;
        uint64_t askedStart = Block::kNoPosition;
        bool refused = false; // its answer was not what its range asked for
    };

    void StartNewDownload();
    void DeleteTarget();
    void CloseFile();

    bool OnHeaders(uint32_t number, uint64_t serial, int status, const netlib::HttpHeaders& headers);
    bool OnReceive(uint32_t number, uint64_t serial, const void* data, uint32_t size);
    void OnBlockStateChange(uint32_t number, uint64_t serial, const std::shared_ptr<netlib::IHttpOperation>& operation);
    void OnError(uint32_t number, int error);
    bool FlushDataAndCalcSpeed();
    bool IsCurrentRun(uint32_t number, uint64_t serial) const;
    void InvalidateRuns();
    bool WriteBlock(uint32_t number, Block& block);
    // False, with the download failed for want of space, when a stream of unknown length
    // would pass the space seen at its first answer.
    bool IsSpaceForStream(uint64_t bytes);
    void Fail(int error);
    void PublishProgress(float speed);
    // Requests to cancel once the mutex is released: a running transfer cannot be
    // cancelled from under its callbacks' locks.
    void CancelLater(uint32_t except);
    // Once the mutex is released: tells the download of its states and failure, in the
    // order they came, then cancels what waits. The download's callbacks reach other
    // downloaders, so they are never called with this downloader's mutex held.
    void RunPendingCalls();

    // The first answer.
    bool CheckHttpCode(int status);
    bool OnMainBlockHeaders(const netlib::HttpHeaders& headers);
    void ReadLengthAndRangeMode(const netlib::HttpHeaders& headers);
    void ReadLocation(const netlib::HttpHeaders& headers);
    void ReadServerFileName(const netlib::HttpHeaders& headers);
    bool IsEnoughDiskFreeSpace();
    bool OpenFile();
    void SetWorkingDownloadState();

protected:
    // The block's measured speed and latency; tests that set what is measured override it.
    // Called under the mutex: it must take no lock and call nothing out.
    virtual SBlockReading ReadBlock(uint32_t number, const Block& block) const;

private:
    // Splitting.
    void SplitIntoBlocks();
    void SplitBlock(uint32_t number);

    const int m_PoolId;
    ContinueManager m_ContinueManager;
    int m_State = kWaitingState;
    int m_ErrorCount = 0;
    mutable std::recursive_mutex m_Mutex;
    std::shared_ptr<gemk::filesystem::File> m_File;
    std::shared_ptr<DownloadingFile> m_DownloadingFile;
    std::string m_Url;
    gemk::filesystem::Path m_TargetPath;
    DownloadParameters m_Parameters;
    uint64_t m_Length = 0;
    uint64_t m_Written = 0;
    float m_Speed = 0.0f;
    BlockTable m_Blocks;
    std::map<uint32_t, SRun> m_Runs;
    uint64_t m_NextSerial = 0;
    unsigned int m_MaxBlocks = 1;
    std::string m_RedirectUrl;
    const Clock::duration m_FlushInterval = std::chrono::seconds(1);
    Clock::time_point m_LastFlushTime{};
    bool m_ConfirmCompletion = false;
    // Free space plus the old target's size at the first answer: what a stream of unknown
    // length may write.
    uint64_t m_StreamSpace = 0;
    // The main block's answer ignored the range it asked: the file comes from byte 0.
    bool m_RangeIgnored = false;
    std::vector<std::shared_ptr<netlib::IHttpOperation>> m_PendingCancels;
    // A state, or with `failed` an error, for the download.
    struct SNotice {
        bool failed;
        int value;
    };
    std::vector<SNotice> m_PendingNotices;
};

} // namespace filedownloader
