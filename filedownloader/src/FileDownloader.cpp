/*
 * Downloads one file through HTTP operations, as several byte ranges at once where the server
 * offers them and otherwise as a single stream. The first answer to the main block fixes length
 * and mode and opens the target; after that, received data goes through a block's buffer to the
 * file, and the end of a transfer leads to a retry, to completion or to taking over half of
 * another block's rest. State is shared under m_Mutex. Notices and cancels are queued under it and
 * carried out by RunPendingCalls after release. A serial per request lets answers of replaced
 * requests be dropped.
 */
#include "filedownloader/src/FileDownloader.h"

#include "filedownloader/src/DownloadingFile.h"
#include "filedownloader/src/MediaTypes.h"
#include "gemkplatform/src/common/Log.h"
#include "gemkplatform/src/entry/Entry.h"
#include "gemkplatform/src/filesystem/File.h"
#include "gemkplatform/src/filesystem/FileManager.h"
#include "netlib/src/IHttpOperation.h"

#include <curl/curl.h>

#include <algorithm>
#include <charconv>
#include <limits>

namespace filedownloader {

namespace {

using gemk::filesystem::FileManagerGeneric;
using gemk::filesystem::Path;
using gemk::log::Level;
using gemk::log::Param;

constexpr uint64_t kNo = Block::kNoPosition;
constexpr uint64_t kLeastShareShift = 14;     // 16,384 bytes per block at least
// Twice the least share, so that each half of a split block still has at least 16,384 bytes.
constexpr uint64_t kLeastSplitRemaining = 32768;
constexpr int64_t kTicksPerSecond = 10000000;

// Holds references, so it must not outlive the strings it was built from; it serves the log lines
// of one scope.
struct SUrlAndPath {
    const std::string& url;
    const Path& path;
};

gemk::log::Record& operator<<(gemk::log::Record& record, const SUrlAndPath& items)
{
    return record << "url:" << items.url << "path:" << items.path;
}

std::shared_ptr<FileManagerGeneric> GetFileManager()
{
    const std::shared_ptr<gemk::Entry> entry = gemk::GetGemk();
    return entry ? entry->GetFileManager() : nullptr;
}

// Unsigned decimal, the whole text; 0 for anything else, overflow included.
uint64_t ReadNumber(const std::string& text)
{
    uint64_t value = 0;
    const char* end = text.data() + text.size();
    // from_chars skips no blanks and takes no plus sign: "120" gives 120, while "+120", "120 " and
    // "*" give 0.
    const auto [last, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && last == end ? value : 0;
}

const std::string* FindHeader(const netlib::HttpHeaders& headers, const char* name)
{
    const auto found = headers.find(name);
    return found == headers.end() ? nullptr : &found->second;
}

// Bytes per truncated speed in ticks; false when the speed truncates to 0.
bool TicksFor(uint64_t bytes, float speed, int64_t& ticks)
{
    // Written as a negation so that a speed that is not a number is turned away too; the upper
    // test keeps the conversion to an integer defined.
    if (!(speed >= 1.0f) || speed >= static_cast<float>(std::numeric_limits<int64_t>::max()))
        return false;
    // The time is taken in whole milliseconds and then in ticks: 65,536 bytes at 1,000 bytes a
    // second are 65,536 ms, or 655,360,000 ticks.
    const auto perSecond = static_cast<uint64_t>(speed);
    // Remaining bytes are bounded by the file's length, far below 2^64 / 10^7.
    ticks = static_cast<int64_t>(bytes * 1000 / perSecond * 10000);
    return true;
}

} // namespace

// Ranges are half-open and adjoining, and the last one takes the remainder: length 10 in 3 parts
// gives 0-3, 3-6 and 6-10. A count of 0 gives an empty table.
RangeTable SplitRange(uint64_t length, uint32_t count)
{
    RangeTable ranges;
    if (count == 0)
        return ranges;
    const uint64_t share = length / count;
    ranges.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        ranges[i].start = i == 0 ? 0 : ranges[i - 1].end;
        ranges[i].end = i + 1 == count ? length : ranges[i].start + share;
    }
    return ranges;
}

// Compares the time a block needs alone with the time for half of its rest at the average speed
// plus one average latency. At 100,000 bytes a second and a latency of 2,500,000 ticks, 1,000,000
// bytes take 100,000,000 ticks alone against 52,500,000 split, so it splits; 40,000 bytes take
// 4,000,000 against 4,500,000 and stay whole. Zeros stand for blocks without a measurement and are
// left out of both averages.
bool ShouldSplit(uint64_t remaining, float ownSpeed, const std::vector<float>& speeds,
    const std::vector<uint64_t>& latencies)
{
    if (remaining < kLeastSplitRemaining)
        return false;
    float speedSum = 0.0f;
    size_t speedCount = 0;
    for (const float speed : speeds) {
        if (speed != 0.0f) {
            speedSum += speed;
            ++speedCount;
        }
    }
    uint64_t latencySum = 0;
    uint64_t latencyCount = 0;
    for (const uint64_t latency : latencies) {
        if (latency != 0) {
            latencySum += latency;
            ++latencyCount;
        }
    }
    if (speedCount == 0 || latencyCount == 0)
        return false;
    const float averageSpeed = speedSum / static_cast<float>(speedCount);
    const uint64_t averageLatency = latencySum / latencyCount;
    const float speed = ownSpeed != 0.0f ? ownSpeed : averageSpeed;
    int64_t timeAlone = 0;
    int64_t timeSplit = 0;
    // A speed below one byte a second gives no time to compare: no split.
    if (!TicksFor(remaining, speed, timeAlone) || !TicksFor(remaining / 2, averageSpeed, timeSplit))
        return false;
    timeSplit += static_cast<int64_t>(averageLatency);
    return timeSplit < timeAlone;
}

// Picks the largest rest, and the lowest number among equals, so the choice does not depend on the
// order. The result points into the caller's vector and is null when that is empty.
const SSplitCandidate* ChooseBlockToSplit(const std::vector<SSplitCandidate>& candidates)
{
    const SSplitCandidate* chosen = nullptr;
    for (const SSplitCandidate& candidate : candidates) {
        if (!chosen || candidate.remaining > chosen->remaining
            || (candidate.remaining == chosen->remaining && candidate.number < chosen->number))
            chosen = &candidate;
    }
    return chosen;
}

// Gives what lies between the first slash after the host and the query or fragment: for a URL
// ending in /a/b.zip?x=1 it is a/b.zip. Without a scheme or such a slash the result is empty.
std::string GetUrlPath(const std::string& url)
{
    const size_t scheme = url.find("://");
    if (scheme == std::string::npos)
        return {};
    const size_t slash = url.find('/', scheme + 3);
    if (slash == std::string::npos)
        return {};
    const size_t end = url.find_first_of("?#", slash + 1);
    return url.substr(slash + 1, end == std::string::npos ? std::string::npos : end - slash - 1);
}

const char* GetExtensionForMediaType(const std::string& mediaType)
{
    for (const SMediaType& row : kMediaTypes) {
        if (mediaType == row.type)
            return row.extension;
    }
    return nullptr;
}

// The total in Content-Range goes before Content-Length, which in a partial answer counts just the
// part: "bytes 100-199/5000" with a Content-Length of 100 gives 5000. A usable total also proves
// that ranges work, even without Accept-Ranges.
SLengthAndRanges ReadLengthAndRanges(const netlib::HttpHeaders& headers)
{
    uint64_t total = 0;
    if (const std::string* range = FindHeader(headers, "Content-Range")) {
        const size_t slash = range->rfind('/');
        if (slash != std::string::npos)
            total = ReadNumber(range->substr(slash + 1));
    }
    const std::string* lengthText = FindHeader(headers, "Content-Length");
    const std::string* ranges = FindHeader(headers, "Accept-Ranges");
    SLengthAndRanges facts;
    facts.length = total != 0 ? total : (lengthText ? ReadNumber(*lengthText) : 0);
    facts.ranges = total != 0 || (ranges && *ranges == "bytes");
    return facts;
}

std::string ResolveRedirect(const std::string& base, const std::string& location)
{
    CURLU* url = curl_url();
    if (!url)
        return {};
    std::string resolved;
    // Setting a URL on a handle that already has one resolves it against the first, so a relative
    // location works: c against /a/b gives /a/c.
    if (curl_url_set(url, CURLUPART_URL, base.c_str(), 0) == CURLUE_OK
        && curl_url_set(url, CURLUPART_URL, location.c_str(), 0) == CURLUE_OK) {
        char* scheme = nullptr;
        char* text = nullptr;
        if (curl_url_get(url, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK
            && curl_url_get(url, CURLUPART_URL, &text, 0) == CURLUE_OK) {
            const std::string name = scheme;
            if (name == "http" || name == "https")
                resolved = text;
        }
        // Both strings belong to the caller and are freed on every path; curl_free accepts the
        // null left by a failed call.
        curl_free(scheme);
        curl_free(text);
    }
    curl_url_cleanup(url);
    return resolved;
}

Path GetServerFileName(const std::string& url, const netlib::HttpHeaders& headers)
{
    Path name(GetUrlPath(url));
    name.SetValidSlash('\\', true);
    if (name.IsEmpty())
        name = "index.html";
    if (name.GetExtension().IsEmpty()) {
        const std::string* type = FindHeader(headers, "Content-Type");
        const char* extension = type ? GetExtensionForMediaType(*type) : nullptr;
        name += ".";
        name += extension ? extension : "bin";
    }
    return name;
}

FileDownloader::FileDownloader(int poolId) : m_PoolId(poolId), m_ContinueManager(this) {}

FileDownloader::~FileDownloader()
{
    // The blocks cancel their requests as they go; the callbacks hold this downloader
    // only weakly, so none of them reaches it any more.
}

void FileDownloader::SetMaxBlocks(unsigned int count)
{
    const Lock lock(m_Mutex);
    // A count of 0, which the queue passes for settings of zero or less, becomes 1 here, so
    // SplitIntoBlocks has at least the main block.
    m_MaxBlocks = std::clamp(count, 1u, kMaxBlocksCount);
}

void FileDownloader::SetConfirmCompletion(bool confirm)
{
    const Lock lock(m_Mutex);
    m_ConfirmCompletion = confirm;
}

int FileDownloader::GetState() const
{
    const Lock lock(m_Mutex);
    return m_State;
}

// The mutex is held in an inner scope that ends before RunPendingCalls. Methods that queue notices
// or cancels depend on this order, because the calls made there lead back into this class and the
// queue.
void FileDownloader::StartDownload(const std::shared_ptr<DownloadingFile>& file)
{
    {
        const Lock lock(m_Mutex);
        if (m_DownloadingFile)
            GEMK_CHECK(!m_DownloadingFile, "Downloader already in use")
                << "url:" << m_Url << "path:" << m_TargetPath;
        m_DownloadingFile = file;
        m_Url = file->GetRequest().url;
        m_Parameters = file->GetRequest().parameters;
        m_TargetPath = file->GetTargetPath();
        m_ErrorCount = 0;
        if (!m_ContinueManager.LoadStateAndContinue())
            StartNewDownload();
    }
    RunPendingCalls();
}

void FileDownloader::StartFreshDownload(const std::shared_ptr<DownloadingFile>& file)
{
    {
        const Lock lock(m_Mutex);
        m_DownloadingFile = file;
        m_Url = file->GetRequest().url;
        m_Parameters = file->GetRequest().parameters;
        m_TargetPath = file->GetTargetPath();
        // Target and state go before the first request, so nothing of the earlier run is left to
        // be resumed or confirmed.
        DeleteTarget();
        StartNewDownload();
    }
    RunPendingCalls();
}

// The first request names no range because the length is not known yet. Its answer reaches
// OnMainBlockHeaders, and further blocks are started from there.
void FileDownloader::StartNewDownload()
{
    m_ContinueManager.DeleteState();
    m_State = kWaitingState;
    SetDownloadState(kStartedDownloadState);
    m_Length = m_Written = 0;
    m_ErrorCount = 0;
    m_RedirectUrl.clear();
    StartBlock(kMainBlockN, kNo, kNo);
}

void FileDownloader::StartBlock(uint32_t number, uint64_t start, uint64_t end)
{
    // Once stopped, no retry or split can bring the download back to life; Restart has to change
    // the state first.
    if (m_State == kStoppedState)
        return;
    Block& block = m_Blocks[number];
    SRun& run = m_Runs[number];
    // The callbacks below carry this number. Starting the same block again replaces it, so what
    // the earlier transfer still delivers no longer matches and is dropped.
    run.serial = ++m_NextSerial;
    run.refused = false;
    run.askedStart = start;

    netlib::HttpRequest request;
    request.url = m_RedirectUrl.empty() ? m_Url : m_RedirectUrl;
    // Positions 0 and 0 are the sign for the confirmation that CheckCompletion sends, not a range.
    // It goes out as a HEAD request, whose answer has no body.
    const bool confirmation = start == 0 && end == 0;
    if (confirmation) {
        request.method = netlib::kHeadHttpMethod;
        request.url += "?ok";
        start = end = kNo;
        run.askedStart = kNo;
    }
    // The downloader owns its blocks and through them their operations, so a strong pointer in the
    // callbacks would keep it alive through itself.
    const std::weak_ptr<FileDownloader> self = weak_from_this();
    const uint64_t serial = run.serial;
    request.headersCallback = [self, number, serial](int status, const netlib::HttpHeaders& headers) {
        const std::shared_ptr<FileDownloader> downloader = self.lock();
        if (!downloader)
            return false;
        const bool go = downloader->OnHeaders(number, serial, status, headers);
        downloader->RunPendingCalls();
        return go;
    };
    request.dataCallback = [self, number, serial](const void* data, uint32_t size) {
        const std::shared_ptr<FileDownloader> downloader = self.lock();
        if (!downloader)
            return false;
        const bool go = downloader->OnReceive(number, serial, data, size);
        downloader->RunPendingCalls();
        return go;
    };
    // A transfer below one byte a second for three seconds is ended, so a stalled connection comes
    // back as an error and is asked again.
    request.lowSpeedLimit = 1;
    request.lowSpeedTime = netlib::Duration(3 * kTicksPerSecond);
    // Capped before the conversion, since a value above the signed maximum would turn negative.
    request.connectTimeout = netlib::Duration(static_cast<int64_t>(
        std::min<uint64_t>(m_Parameters.connectTimeout, std::numeric_limits<int64_t>::max())));
    const auto stateCallback = [self, number, serial](const std::shared_ptr<netlib::IHttpOperation>& operation) {
        if (const std::shared_ptr<FileDownloader> downloader = self.lock()) {
            downloader->OnBlockStateChange(number, serial, operation);
            downloader->RunPendingCalls();
        }
    };
    // A request that did not start will report nothing later, so the whole download fails here
    // instead of waiting for it.
    if (!block.CreateSession(m_PoolId) || !block.Start(std::move(request), start, end, stateCallback)) {
        GEMK_LOG(Level::Error).Message("Can't start block").AddParam(Param("blockN", number))
            << SUrlAndPath{m_Url, m_TargetPath};
        m_State = kStoppedState;
        Fail(kTooManyErrorsDownloadError);
    }
}

// Gives each run a serial that no request carries, so callbacks still on their way match nothing
// until StartBlock hands out a new one.
void FileDownloader::InvalidateRuns()
{
    // A cancelled transfer may still be inside a callback: none of it is taken afterwards.
    for (auto& [number, run] : m_Runs)
        run.serial = ++m_NextSerial;
}

bool FileDownloader::IsCurrentRun(uint32_t number, uint64_t serial) const
{
    const auto found = m_Runs.find(number);
    return found != m_Runs.end() && found->second.serial == serial;
}

// False ends the transfer, and OnBlockStateChange then decides by m_State and the run's refused
// mark what follows: nothing, a fresh start or a retry.
bool FileDownloader::OnHeaders(uint32_t number, uint64_t serial, int status, const netlib::HttpHeaders& headers)
{
    const Lock lock(m_Mutex);
    if (m_State == kStoppedState || !IsCurrentRun(number, serial))
        return false;
    SRun& run = m_Runs[number];
    // A request from byte 0 may be answered with the whole file, so a plain 200 is a mismatch just
    // for a later start.
    const bool rangedPastStart = run.askedStart != kNo && run.askedStart != 0;
    if (m_State == kWaitingState && number == kMainBlockN) {
        if (rangedPastStart && status == 416) {
            // The saved range no longer fits the server's file: start again from nothing.
            m_State = kStaleResumeState;
            return false;
        }
        if (!CheckHttpCode(status))
            return false;
        if (rangedPastStart && status == 200) {
            // The range was ignored: the body is the file from its first byte.
            m_ContinueManager.DeleteState();
            Block& main = m_Blocks[kMainBlockN];
            main.m_StartPos = main.m_CurPos = main.m_EndPos = 0;
            run.askedStart = kNo;
            // Set for this one answer: it keeps ReadLengthAndRangeMode in stream mode even if the
            // headers offer ranges, because the body now arriving starts at byte 0.
            m_RangeIgnored = true;
        }
        const bool accepted = OnMainBlockHeaders(headers);
        m_RangeIgnored = false;
        return accepted;
    }
    // The confirmation's answer is not examined; every other answer must be what its
    // range asked for, or none of it is written.
    if (m_State == kConfirmingState && number == kMainBlockN)
        return true;
    // Example: a block asked from byte 1,000 and answered with 200 would get the file's first byte
    // and write it at position 1,000.
    const bool fits = rangedPastStart ? status == 206 : (status == 200 || status == 206);
    if (!fits) {
        GEMK_LOG(Level::Warning).Message("Unexpected answer to a block request")
            .AddParam(Param("httpCode", status)).AddParam(Param("blockN", number))
            << SUrlAndPath{m_Url, m_TargetPath};
        // The mark makes OnBlockStateChange treat the aborted transfer as an error and ask again;
        // without it, an abort is no reason for a retry by itself.
        run.refused = true;
        return false;
    }
    return true;
}

// Data is buffered first. When the buffer cannot take a chunk, it is written out and the chunk
// offered once more; a second refusal means that the chunk cannot be taken at all, and the
// download fails.
bool FileDownloader::OnReceive(uint32_t number, uint64_t serial, const void* data, uint32_t size)
{
    const Lock lock(m_Mutex);
    if (m_State == kStoppedState || !IsCurrentRun(number, serial) || m_Runs[number].refused)
        return false;
    // Nothing is taken once the file is closed: the download is complete or restarting.
    if (!m_File)
        return false;
    Block& block = m_Blocks[number];
    if (!block.OnReceive(data, size)) {
        if (!WriteBlock(number, block))
            return false;
        // The block has its whole range, perhaps one that SplitBlock shortened while this transfer
        // ran on towards the old end. The rest of the body belongs to another block, so the
        // transfer is stopped.
        if (block.m_State == Block::kEndReachedState)
            return false;
        if (!block.OnReceive(data, size)) {
            GEMK_LOG(Level::Error).Message("Chunk does not fit the block's buffer. Canceling download")
                .AddParam(Param("blockN", number)).AddParam(Param("size", size))
                << SUrlAndPath{m_Url, m_TargetPath};
            m_State = kStoppedState;
            Fail(kFileDownloadError);
            return false;
        }
    }
    if (!block.NeedsWrite(false))
        return true;
    if (!WriteBlock(number, block))
        return false;
    if (block.m_State == Block::kEndReachedState)
        return false;
    // Flushing also saves the resume state in block mode, so it goes by time and not by every
    // written buffer.
    if (Clock::now() - m_LastFlushTime >= m_FlushInterval)
        return FlushDataAndCalcSpeed();
    return true;
}

bool FileDownloader::WriteBlock(uint32_t number, Block& block)
{
    if (!m_File)
        return true;
    // A known length was checked against the disk before the file was opened; a stream of unknown
    // length has to be checked before each write.
    if (m_State == kStreamState && m_Length == 0 && !IsSpaceForStream(block.m_BufferFill))
        return false;
    const uint64_t written = block.WriteBuffer(*m_File);
    if (block.m_State == Block::kFileFailedState) {
        GEMK_LOG(Level::Error).Message("WriteBuffer failed. Canceling download")
            .AddParam(Param("blockN", number))
            << SUrlAndPath{m_Url, m_TargetPath};
        m_State = kStoppedState;
        Fail(kFileDownloadError);
        return false;
    }
    m_Written += written;
    // Progress clears the count, so kMaxErrors limits errors without a written byte between them,
    // not the errors of a whole download.
    if (written != 0)
        m_ErrorCount = 0;
    return true;
}

// The rest is compared by subtraction, so no sum can overflow: with 1,000 bytes allowed and 900
// written, 200 more exceed the remaining 100 and the download fails, while 100 still fit.
bool FileDownloader::IsSpaceForStream(uint64_t bytes)
{
    // A stream of unknown length could fill the disk: it may write what a known length
    // would have been allowed, the free space plus the old target's size.
    if (m_Written <= m_StreamSpace && bytes <= m_StreamSpace - m_Written)
        return true;
    const SUrlAndPath items{m_Url, m_TargetPath};
    GEMK_LOG(Level::Error).Message("Not enough disk free space")
        .AddParam(Param("m_Written", m_Written + bytes)).AddParam(Param("diskFreeSpace", m_StreamSpace))
        << items;
    GEMK_LOG(Level::Error) << "Not enough free space. Canceling download" << items;
    m_State = kStoppedState;
    Fail(kDiskSpaceDownloadError);
    return false;
}

void FileDownloader::OnBlockStateChange(uint32_t number, uint64_t serial, const std::shared_ptr<netlib::IHttpOperation>& operation)
{
    if (!operation || !operation->IsStateFinished())
        return;
    const Lock lock(m_Mutex);
    if (!IsCurrentRun(number, serial))
        return;
    const bool refused = m_Runs[number].refused;
    // An abort is left out because this class causes it itself, by a false from a callback or by a
    // cancel; the tests below sort out which one it was.
    if (!operation->IsStateSucceeded() && operation->GetError() != netlib::kAbortedHttpError) {
        OnError(number, operation->GetError());
        return;
    }
    if (refused) {
        OnError(number, netlib::kAbortedHttpError);
        return;
    }
    // After completion or a stop there is nothing left to do, and while the confirmation runs, the
    // ends of the other blocks' cancelled transfers must not count as its answer.
    if (m_State == kCompletedState || m_State == kStoppedState
        || (m_State == kConfirmingState && number != kMainBlockN))
        return;
    // OnHeaders could not start again itself, since its transfer was still running; now that it
    // has ended, the file is closed and the first request sent anew.
    if (m_State == kStaleResumeState) {
        CloseFile();
        StartNewDownload();
        return;
    }
    Block& block = m_Blocks[number];
    // The end of a transfer usually leaves a partly filled buffer, which has to be written before
    // the tests below compare positions.
    if (m_File && block.NeedsWrite(true) && !WriteBlock(number, block))
        return;
    if (m_State == kWaitingState) {
        // Ended before its answer was taken: asked again.
        OnError(number, operation->GetError());
        return;
    }
    if (m_State == kStreamState) {
        GEMK_CHECK_EQ(number, kMainBlockN, "Incorrect blockN in unsupported range mode");
        if (block.m_EndPos != 0 && block.m_CurPos != block.m_EndPos) {
            OnError(number, netlib::kTransferHttpError);
            return;
        }
        // With an unknown length, a transfer that ended well defines it, and CheckCompletion then
        // finds written and length equal. With a known length a short body has already gone to
        // OnError above.
        m_Length = m_Written;
    }
    if (m_State == kBlocksState && !block.IsComplete()) {
        // A block that ended short of its end is asked again for the rest.
        OnError(number, netlib::kTransferHttpError);
        return;
    }
    FlushDataAndCalcSpeed();
    // A block that is done while others are not takes over half of another block's rest, so its
    // connection does not lie idle.
    if (!CheckCompletion() && m_State == kBlocksState)
        SplitBlock(number);
}

// Starts the block again in the way its mode allows and counts the error. Timeouts are retried
// without a log line but do count.
void FileDownloader::OnError(uint32_t number, int error)
{
    if (m_State == kStoppedState)
        return;
    if (error != netlib::kTimeoutHttpError)
        GEMK_LOG(Level::Info).Message("Block error. Restarting")
            .AddParam(Param("httpError", error)).AddParam(Param("blockN", number))
            << SUrlAndPath{m_Url, m_TargetPath};
    Block& block = m_Blocks[number];
    if (m_State == kBlocksState && block.IsComplete()) {
        // Every byte of the range is written: an empty range would never be answered.
        FlushDataAndCalcSpeed();
        if (!CheckCompletion())
            SplitBlock(number);
        return;
    }
    if (m_State == kStreamState) {
        // A stream without ranges can only be taken again from its first byte.
        m_Written = 0;
        StartBlock(number, kNo, kNo);
        // Set again after the start, so that a short body is noticed in the new run as well; 0
        // leaves a stream of unknown length unbounded.
        m_Blocks[number].m_EndPos = m_Length;
    } else if (block.m_CurPos == 0 && block.m_EndPos == 0) {
        if (m_State == kConfirmingState)
            StartBlock(number, 0, 0);
        else
            StartBlock(number, kNo, kNo);
    } else {
        // Goes on from the block's current position, so what its range already has is not fetched
        // again.
        StartBlock(number, block.m_CurPos, block.m_EndPos);
    }
    // The retry is already under way at this point. At the limit the excepted number is one that
    // no block has, so CancelLater takes in the retry with all the others.
    if (++m_ErrorCount >= kMaxErrors) {
        GEMK_LOG(Level::Info).Message("FileDownloader reached max errors count. Stopping download")
            .AddParam(Param("blockN", number))
            << SUrlAndPath{m_Url, m_TargetPath};
        m_State = kStoppedState;
        Fail(kTooManyErrorsDownloadError);
        CancelLater(std::numeric_limits<uint32_t>::max());
    }
}

bool FileDownloader::FlushDataAndCalcSpeed()
{
    // The file is flushed before the state is saved: in the opposite order the state could count
    // bytes as written that the file does not have after a sudden end.
    if (m_File)
        m_File->Flush();
    m_LastFlushTime = Clock::now();
    if (m_State == kBlocksState && !m_ContinueManager.SaveState())
        GEMK_LOG(Level::Warning) << "Can't save continue data" << SUrlAndPath{m_Url, m_TargetPath};
    float speed = 0.0f;
    for (const auto& [number, block] : m_Blocks)
        speed += static_cast<float>(block.GetSpeed());
    m_Speed = speed;
    PublishProgress(m_Speed);
    return true;
}

void FileDownloader::PublishProgress(float speed)
{
    if (!m_DownloadingFile)
        return;
    DownloadProgress progress;
    progress.total = m_Length;
    // Capped so that the caller is not shown more than the total; with the length unknown, the
    // written bytes are given as they are.
    progress.downloaded = m_Length != 0 ? std::min(m_Written, m_Length) : m_Written;
    progress.speed = speed;
    m_DownloadingFile->SetProgress(progress);
}

// True means that the caller must not split or ask for more, which includes the case where the
// confirmation has just been sent. Callers hold the mutex already, so this relies on its being
// recursive.
bool FileDownloader::CheckCompletion()
{
    const Lock lock(m_Mutex);
    if (m_State == kCompletedState)
        return true;
    GEMK_CHECK_LE(m_Written, m_Length, "Written more than actual length");
    const bool complete = m_Written == m_Length;
    if (!complete)
        return false;
    // With the file closed, OnReceive refuses data that other transfers still deliver.
    CloseFile();
    CancelLater(kMainBlockN);
    // The state test makes this happen once: when the confirmation ends, the state is
    // kConfirmingState, so the same call falls through to completion. The state file stays until
    // then.
    if (m_Blocks.size() >= 2 && m_ConfirmCompletion && m_State == kBlocksState) {
        m_State = kConfirmingState;
        StartBlock(kMainBlockN, 0, 0);
        return true;
    }
    m_ContinueManager.DeleteState();
    m_State = kCompletedState;
    PublishProgress(m_Speed);
    SetDownloadState(kCompletedDownloadState);
    return true;
}

void FileDownloader::CancelLater(uint32_t except)
{
    // No operation is asked anything here: a cancel may reach the pool, whose worker takes
    // this downloader's mutex in its callbacks, so cancels run once the mutex is released.
    // Cancelling a finished operation does nothing.
    for (auto& [number, block] : m_Blocks) {
        if (number != except && block.m_Operation)
            m_PendingCancels.push_back(block.m_Operation);
    }
}

// The swaps under the mutex hand each entry to a single caller, even when several threads arrive
// together or a callback leads back here. Notices are passed on in the order they were queued,
// without the mutex, since the record's callback may call into the queue and the user's code.
void FileDownloader::RunPendingCalls()
{
    std::vector<std::shared_ptr<netlib::IHttpOperation>> operations;
    std::vector<SNotice> notices;
    std::shared_ptr<DownloadingFile> file;
    {
        const Lock lock(m_Mutex);
        operations.swap(m_PendingCancels);
        notices.swap(m_PendingNotices);
        file = m_DownloadingFile;
    }
    for (const SNotice& notice : notices) {
        if (!file)
            break;
        if (notice.failed)
            file->SetFailed(notice.value);
        else
            file->SetState(notice.value);
    }
    for (const auto& operation : operations)
        operation->Cancel();
}

// This and Fail just queue; the record learns of it when the entry method that holds the mutex has
// released it and calls RunPendingCalls.
void FileDownloader::SetDownloadState(int state)
{
    m_PendingNotices.push_back({false, state});
}

void FileDownloader::Fail(int error)
{
    m_PendingNotices.push_back({true, error});
}

void FileDownloader::CloseFile()
{
    if (m_File) {
        m_File->Close();
        m_File.reset();
    }
}

void FileDownloader::DeleteTarget()
{
    // Closed first, since some systems refuse to delete a file that is open.
    CloseFile();
    const std::shared_ptr<FileManagerGeneric> files = GetFileManager();
    if (files && !m_TargetPath.IsEmpty() && files->Exists(m_TargetPath))
        files->DeleteFile(m_TargetPath);
    m_ContinueManager.DeleteState();
}

// Works in three steps: collect the operations under the mutex, cancel them without it, because
// the pool's worker takes it in its callbacks, then lock again to settle the state.
void FileDownloader::Cancel(bool deleteFiles)
{
    std::vector<std::shared_ptr<netlib::IHttpOperation>> operations;
    {
        const Lock lock(m_Mutex);
        for (const auto& [number, block] : m_Blocks)
            if (block.m_Operation)
                operations.push_back(block.m_Operation);
    }
    for (const auto& operation : operations)
        operation->Cancel();
    {
        const Lock lock(m_Mutex);
        InvalidateRuns();
        // A download that has already ended gets no notice and keeps its files, even when deletion
        // was asked for.
        if (m_State == kCompletedState || m_State == kStoppedState)
            return;
        // Without deletion, target and state stay as they were last written; bytes received since
        // the last saved state are fetched again on a resume.
        CloseFile();
        if (deleteFiles)
            DeleteTarget();
        m_State = kStoppedState;
        SetDownloadState(kCancelledDownloadState);
    }
    RunPendingCalls();
}

void FileDownloader::Restart()
{
    std::vector<std::shared_ptr<netlib::IHttpOperation>> operations;
    {
        const Lock lock(m_Mutex);
        for (const auto& [number, block] : m_Blocks)
            if (block.m_Operation)
                operations.push_back(block.m_Operation);
    }
    for (const auto& operation : operations)
        operation->Cancel();
    {
        const Lock lock(m_Mutex);
        InvalidateRuns();
        DeleteTarget();
        // The state has to leave kStoppedState before StartBlock below, which would otherwise
        // return without asking for anything.
        m_State = kWaitingState;
        m_ContinueManager.DeleteState();
        SetDownloadState(kStartedDownloadState);
        m_Length = m_Written = 0;
        m_ErrorCount = 0;
        m_RedirectUrl.clear();
        StartBlock(kMainBlockN, kNo, kNo);
    }
    RunPendingCalls();
}

const std::shared_ptr<DownloadingFile>& FileDownloader::GetDownloadingFile()
{
    return m_DownloadingFile;
}

// kStoppedState covers failure and cancellation alike. The queue uses this to decide whether it
// may drop the downloader.
bool FileDownloader::IsFinished()
{
    const Lock lock(m_Mutex);
    return m_State == kCompletedState || m_State == kStoppedState;
}

// The first answer.

bool FileDownloader::CheckHttpCode(int status)
{
    if (status == 200 || status == 206)
        return true;
    const SUrlAndPath items{m_Url, m_TargetPath};
    // A refused status is final and not retried: with the state set to stopped, the abort that
    // follows is ignored by OnBlockStateChange.
    m_State = kStoppedState;
    if (status == 404) {
        GEMK_LOG(Level::Info) << "File not found on server" << items;
        Fail(kNotFoundDownloadError);
    } else {
        GEMK_LOG(Level::Warning).Message("Server error").AddParam(Param("httpCode", status)) << items;
        Fail(kServerDownloadError);
    }
    return false;
}

// The order matters: length and mode are needed for the space check and for opening the file, and
// the file must be open before SetWorkingDownloadState starts other blocks that write to it.
bool FileDownloader::OnMainBlockHeaders(const netlib::HttpHeaders& headers)
{
    const SUrlAndPath items{m_Url, m_TargetPath};
    ReadLengthAndRangeMode(headers);
    ReadLocation(headers);
    ReadServerFileName(headers);
    if (!IsEnoughDiskFreeSpace()) {
        GEMK_LOG(Level::Error) << "Not enough free space. Canceling download" << items;
        m_State = kStoppedState;
        Fail(kDiskSpaceDownloadError);
        return false;
    }
    if (!OpenFile()) {
        GEMK_LOG(Level::Error) << "Can't open file. Canceling download" << items;
        m_State = kStoppedState;
        Fail(kFileDownloadError);
        return false;
    }
    SetWorkingDownloadState();
    // The saved state is for a file of another length. False ends this transfer, and its end
    // starts the download anew.
    if (m_State == kStaleResumeState)
        return false;
    PublishProgress(0.0f);
    SetDownloadState(kDownloadingDownloadState);
    return true;
}

void FileDownloader::ReadLengthAndRangeMode(const netlib::HttpHeaders& headers)
{
    const SLengthAndRanges facts = ReadLengthAndRanges(headers);
    m_Length = facts.length;
    if (facts.ranges && !m_RangeIgnored) {
        m_State = kBlocksState;
    } else {
        m_State = kStreamState;
        // The body starts at byte 0, so whatever an earlier run had counted no longer holds. In
        // block mode the count is kept for a resume.
        m_Written = 0;
    }
}

void FileDownloader::ReadLocation(const netlib::HttpHeaders& headers)
{
    const std::string* location = FindHeader(headers, "Location");
    if (!location)
        return;
    // Later requests go straight to the resolved URL, as StartBlock prefers it to m_Url. An
    // unusable target leaves it empty, and m_Url stays in use.
    m_RedirectUrl = ResolveRedirect(m_Url, *location);
    if (m_RedirectUrl.empty())
        GEMK_LOG(Level::Warning) << "Redirect target is not an http or https URL. Ignoring it:" << *location
                                 << SUrlAndPath{m_Url, m_TargetPath};
}

// The name is just reported to the record; the data stays in m_TargetPath.
void FileDownloader::ReadServerFileName(const netlib::HttpHeaders& headers)
{
    if (m_DownloadingFile)
        m_DownloadingFile->SetSecondPath(GetServerFileName(m_Url, headers));
}

bool FileDownloader::IsEnoughDiskFreeSpace()
{
    const std::shared_ptr<FileManagerGeneric> files = GetFileManager();
    if (!files)
        return false;
    const uint64_t existing = files->Exists(m_TargetPath) ? files->GetFileSize(m_TargetPath) : 0;
    const uint64_t free = files->GetDiskFreeSpace(m_TargetPath.GetParent());
    // The old target's bytes count as free because the same file is written again, and the sum is
    // held at the maximum instead of wrapping. With 300 free and an old file of 800, a length of
    // 1,000 fits into 1,100. An unknown length of 0 passes, and m_StreamSpace limits it later.
    const uint64_t available = free > std::numeric_limits<uint64_t>::max() - existing
        ? std::numeric_limits<uint64_t>::max() : free + existing;
    m_StreamSpace = available;
    if (available < m_Length) {
        GEMK_LOG(Level::Error).Message("Not enough disk free space")
            .AddParam(Param("m_Length", m_Length)).AddParam(Param("diskFreeSpace", available))
            << SUrlAndPath{m_Url, m_TargetPath};
        return false;
    }
    return true;
}

bool FileDownloader::OpenFile()
{
    const std::shared_ptr<FileManagerGeneric> files = GetFileManager();
    const SUrlAndPath items{m_Url, m_TargetPath};
    if (!files)
        return false;
    CloseFile();
    if (m_State == kBlocksState) {
        if (m_ContinueManager.GetStoredLength() == 0) {
            // A full-size target never stands without a state that lists what it lacks:
            // without one the download ends here, as a failed write of its file.
            Block& main = m_Blocks[kMainBlockN];
            // For this save the main block covers the whole length, so the state lists everything
            // as missing; SplitIntoBlocks narrows it once the file is open.
            main.m_EndPos = m_Length;
            if (!m_ContinueManager.SaveState()) {
                GEMK_LOG(Level::Error) << "Can't save continue data. Cancelling download" << items;
                return false;
            }
        }
        // A target of the right size is used as it stands, which keeps the ranges that a resumed
        // download has already written.
        const bool sized = files->Exists(m_TargetPath) && files->GetFileSize(m_TargetPath) == m_Length;
        if (!sized && !files->AllocateFile(m_TargetPath, m_Length)) {
            GEMK_LOG(Level::Warning).Message("Can't allocate file. Cancelling download")
                .AddParam(Param("m_Length", m_Length)) << items;
            return false;
        }
        m_File = files->Open(m_TargetPath, gemk::filesystem::READ | gemk::filesystem::WRITE);
    } else {
        m_File = files->Open(m_TargetPath, gemk::filesystem::WRITE | gemk::filesystem::CREATE);
    }
    if (!m_File) {
        GEMK_LOG(Level::Warning) << "Can't open file for writing. Cancelling download" << items;
        return false;
    }
    return true;
}

// In block mode the stored length chooses the path: equal resumes the other saved blocks,
// different makes the state stale, and with nothing stored the file is split afresh.
void FileDownloader::SetWorkingDownloadState()
{
    Block& main = m_Blocks[kMainBlockN];
    if (m_State == kStreamState) {
        if (m_ContinueManager.GetStoredLength() != 0)
            m_ContinueManager.DeleteState();
        main.m_StartPos = main.m_CurPos = 0;
        // A stream of known length is bounded by it.
        main.m_EndPos = m_Length;
        m_Runs[kMainBlockN].askedStart = kNo;
        return;
    }
    if (m_State == kBlocksState) {
        if (m_ContinueManager.IsStoredLengthEqual()) {
            m_ContinueManager.ContinueOtherBlocks();
        } else if (m_ContinueManager.IsStoredLengthDifferent()) {
            m_State = kStaleResumeState;
        } else {
            SplitIntoBlocks();
            if (!m_ContinueManager.SaveState())
                GEMK_LOG(Level::Warning) << "Can't save continue data" << SUrlAndPath{m_Url, m_TargetPath};
        }
        return;
    }
    GEMK_LOG(Level::Check).Message("Unknown state").AddParam(Param("m_State", m_State));
}

// Splitting.

void FileDownloader::SplitIntoBlocks()
{
    // One block per full 16,384 bytes, up to m_MaxBlocks: 100,000 bytes give 6, or 4 when 4 is the
    // limit, and 20,000 give a single block. The comparison comes before the cast, which would cut
    // off a quotient above 32 bits.
    const uint64_t quotient = m_Length >> kLeastShareShift;
    const uint32_t count = quotient > std::numeric_limits<uint32_t>::max() || quotient > m_MaxBlocks
        ? m_MaxBlocks : static_cast<uint32_t>(quotient);
    Block& main = m_Blocks[kMainBlockN];
    if (count <= 1) {
        main.m_EndPos = m_Length;
        return;
    }
    const RangeTable ranges = SplitRange(m_Length, count);
    // The main request is already running and is not sent again; its end is moved back, and
    // OnReceive stops it there.
    main.m_EndPos = ranges[0].end;
    for (uint32_t i = 1; i < count; ++i)
        StartBlock(i, ranges[i].start, ranges[i].end);
}

FileDownloader::SBlockReading FileDownloader::ReadBlock(uint32_t, const Block& block) const
{
    return {static_cast<float>(block.GetSpeed()), block.GetLatency()};
}

void FileDownloader::SplitBlock(uint32_t number)
{
    // Each block's speed and latency is read once per decision, not once per candidate:
    // this runs on the HTTP pool's only thread under the mutex, and reading them for every
    // pair of blocks would hold up the transfers of a many-block download until the
    // low-speed limit ends them.
    std::vector<float> speeds;
    std::vector<uint64_t> latencies;
    for (const auto& [other, block] : m_Blocks) {
        const SBlockReading reading = ReadBlock(other, block);
        speeds.push_back(reading.speed);
        latencies.push_back(reading.latency);
    }
    std::vector<SSplitCandidate> candidates;
    size_t index = 0;
    for (const auto& [other, block] : m_Blocks) {
        // The index matches because both loops walk the same map with no change in between.
        const float ownSpeed = speeds[index++];
        if (other == number || block.m_State != Block::kRunningState)
            continue;
        // Tested first because the positions are unsigned, and a position past the end would give
        // a huge rest.
        const uint64_t remaining = block.m_EndPos > block.m_CurPos ? block.m_EndPos - block.m_CurPos : 0;
        if (ShouldSplit(remaining, ownSpeed, speeds, latencies))
            candidates.push_back({other, remaining});
    }
    const SSplitCandidate* chosen = ChooseBlockToSplit(candidates);
    if (!chosen)
        return;
    Block& block = m_Blocks[chosen->number];
    const RangeTable halves = SplitRange(chosen->remaining, 2);
    const uint64_t oldEnd = block.m_EndPos;
    // Example: a block at 1,000 with its end at 101,000 has 100,000 left; it now ends at 51,000,
    // and the finished block's number is used again for 51,000 to 101,000.
    block.m_EndPos = block.m_CurPos + halves[1].start;
    StartBlock(number, block.m_EndPos, oldEnd);
}

} // namespace filedownloader
