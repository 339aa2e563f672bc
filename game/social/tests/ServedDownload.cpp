/*
 * Answers downloads from local files on a frame count, without a network. A start puts a shared
 * status in the pending list and hands the same object to the caller, who can therefore watch it
 * change. Update counts the entries down, copies the served bytes, settles the state and then
 * calls the completion.
 */
#include "game/social/tests/ServedDownload.h"

#include "engine/core/TextConversion.h"

#include <cstdio>
#include <fstream>
#include <iterator>

namespace game::test {

class CServedDownload::CStatus : public Status {
public:
    CStatus(std::string url, zj::fs::CPath file) : m_url(std::move(url)), m_file(std::move(file)) {}

    std::string GetUrl() const override { return m_url; }
    zj::fs::CPath GetFilePath() const override { return m_file; }
    uint64_t GetProgressSecond() const override { return m_bytes; }
    uint64_t GetProgressFirst() const override { return m_bytes; }
    uint64_t GetProgressThird() const override { return 0; }
    const std::string& GetStoredValue() const override { return m_stored; }
    int32_t GetState() const override { return m_state; }
    // The error follows from the state, so setting m_state is enough to change both.
    int32_t GetError() const override { return m_state == StateFailed ? ErrorNotFound : ErrorNone; }

    std::string m_url;
    zj::fs::CPath m_file;
    std::string m_stored;
    uint64_t m_bytes = 0;
    int32_t m_state = StateRunning;
};

std::u16string CServedDownload::FileNameFor(const std::string& url)
{
    // FNV-1a over the address bytes: xor first, then multiply, with the unsigned product wrapping
    // at 64 bits. The same address gives the same name in every run.
    uint64_t hash = 14695981039346656037ull;
    for (const unsigned char c : url)
        hash = (hash ^ c) * 1099511628211ull;
    // Sixteen zero-padded hex digits and the terminator.
    char text[17];
    std::snprintf(text, sizeof(text), "%016llx", static_cast<unsigned long long>(hash));
    return zj::core::Utf8ToWide(text);
}

std::shared_ptr<api::IDownloadFile::Status> CServedDownload::StartDownload(const std::string& url,
                                                                           const zj::fs::CPath& folder,
                                                                           const std::string&, Callback callback)
{
    started.push_back(url);
    auto status = std::make_shared<CStatus>(url, folder.Join(FileNameFor(url)));
    m_pending.push_back({status, std::move(callback), m_framesToAnswer});
    return status;
}

bool CServedDownload::Deliver(CStatus& status)
{
    const auto found = served.find(status.m_url);
    if (found == served.end())
        return false;
    std::ifstream in(found->second, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream out(zj::core::WideToUtf8(status.m_file.GetText()), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    status.m_bytes = bytes.size();
    // A served file that cannot be opened leaves the fail bit set and gives false, like an
    // unserved address.
    return in.good() || in.eof() ? static_cast<bool>(out) : false;
}

void CServedDownload::Update()
{
    // The completions may start further downloads: take the due ones off first.
    std::vector<CPending> due;
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        // With 3 frames the count goes 2, 1, 0 and the third Update delivers. A start value of 1
        // or less is due on the next Update.
        if (--it->framesLeft > 0) {
            ++it;
            continue;
        }
        due.push_back(std::move(*it));
        it = m_pending.erase(it);
    }
    for (CPending& pending : due) {
        pending.status->m_state = Deliver(*pending.status) ? Status::StateSucceeded : Status::StateFailed;
        // The path is cleared before the completion runs, so the callback already sees the failed
        // download without a file.
        if (pending.status->m_state == Status::StateFailed)
            pending.status->m_file = zj::fs::CPath();
        if (pending.callback)
            pending.callback(pending.status);
    }
}

} // namespace game::test
