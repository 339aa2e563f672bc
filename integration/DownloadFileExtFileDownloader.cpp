#include "integration/DownloadFileExtFileDownloader.h"

#include "engine/core/TextConversion.h"
#include "engine/fs/FileManager.h"
#include "filedownloader/src/IDownloadManager.h"
#include "filedownloader/src/IDownloadingFile.h"
#include "game/app/ApplicationLink.h"
#include "gemkplatform/src/entry/Entry.h"

#include <limits>


namespace game::api::extended {
namespace {

// 30 seconds in 100-nanosecond ticks, for each HTTP request of a download.
constexpr uint64_t kRequestTimeout = 300000000;

// The downloader's error codes as the plug-in's.
int32_t TranslateError(int error)
{
    switch (error) {
    case filedownloader::kNoDownloadError: return IDownloadFile::Status::ErrorNone;
    case filedownloader::kNotFoundDownloadError: return IDownloadFile::Status::ErrorNotFound;
    case filedownloader::kDiskSpaceDownloadError: return IDownloadFile::Status::ErrorDiskSpace;
    case filedownloader::kFileDownloadError: return IDownloadFile::Status::ErrorFile;
    case filedownloader::kTooManyErrorsDownloadError: return IDownloadFile::Status::ErrorTooManyErrors;
    default: return IDownloadFile::Status::ErrorServer;
    }
}

} // namespace

void CDownloadFileExtFileDownloader::CFinishSignal::Raise()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        ++m_count;
    }
    m_changed.notify_all();
}

uint64_t CDownloadFileExtFileDownloader::CFinishSignal::Count() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_count;
}

bool CDownloadFileExtFileDownloader::CStatus::WaitUntilFinished(std::chrono::milliseconds bound) const
{
    return m_finished->WaitUntil([this](uint64_t) { return GetState() != StateRunning; }, bound);
}

std::string CDownloadFileExtFileDownloader::CStatus::GetUrl() const
{
    return m_download ? m_download->GetRequest().url : std::string();
}

zj::fs::CPath CDownloadFileExtFileDownloader::CStatus::GetFilePath() const
{
    return m_download ? zj::fs::CPath(m_download->GetTargetPath().GetWideString(), 0) : zj::fs::CPath();
}

uint64_t CDownloadFileExtFileDownloader::CStatus::GetProgressSecond() const
{
    return m_download ? m_download->GetProgress().total : 0;
}

uint64_t CDownloadFileExtFileDownloader::CStatus::GetProgressFirst() const
{
    return m_download ? m_download->GetProgress().downloaded : 0;
}

uint64_t CDownloadFileExtFileDownloader::CStatus::GetProgressThird() const
{
    if (!m_download)
        return 0;
    const float speed = m_download->GetProgress().speed;
    // Outside the unsigned 64-bit range (negative, not a number, too large) the conversion
    // is undefined.
    if (!(speed > 0.0f))
        return 0;
    return speed < 18446744073709551616.0f ? static_cast<uint64_t>(speed) : std::numeric_limits<uint64_t>::max();
}

int32_t CDownloadFileExtFileDownloader::CStatus::GetError() const
{
    return m_download ? TranslateError(m_download->GetError()) : ErrorServer;
}

CDownloadFileExtFileDownloader::CDownloadFileExtFileDownloader(int32_t maxActiveDownloads)
{
    if (const std::shared_ptr<gemk::Entry> entry = gemk::GetGemk())
        m_downloader = entry->GetFileDownloader(true);
    if (m_downloader)
        m_downloader->SetMaxActiveDownloads(static_cast<unsigned int>(maxActiveDownloads));
}

CDownloadFileExtFileDownloader::~CDownloadFileExtFileDownloader()
{
    m_downloader.reset();
    m_active.clear();
}

std::shared_ptr<IDownloadFile::Status> CDownloadFileExtFileDownloader::StartDownload(
    const std::string& url, const zj::fs::CPath& folder, const std::string& /*text*/, Callback callback)
{
    if (!m_downloader)
        return nullptr;
    zj::fs::CFileManager& files = zj::fs::GetFileManager();
    zj::fs::CPath checked = folder;
    if (!files.Exists(checked) || !files.IsDirectory(checked))
        return nullptr;

    auto status = std::make_shared<CStatus>(std::move(callback), m_finished);
    DebugPrint("Start downloading file \"%s\" to \"%s\"", url.c_str(), zj::core::ToUtf8(folder).c_str());
    filedownloader::DownloadRequest request;
    request.url = url;
    request.parameters.tempDirectory = gemk::filesystem::Path(folder.GetText().c_str());
    request.parameters.connectTimeout = kRequestTimeout;
    // The downloader keeps its handler as long as the download, which the status holds:
    // a strong reference here would keep both alive for ever. Once the status is gone
    // nobody reads its state.
    const std::weak_ptr<CStatus> weakStatus = status;
    status->m_download = m_downloader->QueueDownload(
        request, [weakStatus](const std::shared_ptr<filedownloader::IDownloadingFile>& download) {
            if (const std::shared_ptr<CStatus> alive = weakStatus.lock())
                OnFileStateChanged(download, alive);
        });
    // A refused download would otherwise stay running for ever and its caller wait with it.
    if (!status->m_download) {
        status->m_state.store(Status::StateFailed, std::memory_order_release);
        m_finished->Raise();
    }
    m_active.push_back(status);
    return status;
}

void CDownloadFileExtFileDownloader::OnFileStateChanged(
    const std::shared_ptr<filedownloader::IDownloadingFile>& download, const std::shared_ptr<CStatus>& status)
{
    if (!download->IsFinished())
        return;
    const bool succeeded = download->IsStateSucceeded();
    // Logged before the end is published: once a download is seen finished, the application
    // may go, and this thread must touch nothing of it any more.
    DebugPrint("Download complete %s, \"%s\"", succeeded ? "successful" : "fail",
               download->GetTargetPath().GetAnsiString().c_str());
    status->m_state.store(succeeded ? Status::StateSucceeded : Status::StateFailed, std::memory_order_release);
    status->m_finished->Raise();
}

void CDownloadFileExtFileDownloader::Update()
{
    for (;;) {
        auto finished = m_active.begin();
        while (finished != m_active.end() && (*finished)->GetState() == Status::StateRunning)
            ++finished;
        if (finished == m_active.end())
            return;
        // Held here: the callback may start downloads, which only append to the list.
        const std::shared_ptr<CStatus> status = *finished;
        m_active.erase(finished);
        if (status->m_callback)
            status->m_callback(status);
    }
}

} // namespace game::api::extended
