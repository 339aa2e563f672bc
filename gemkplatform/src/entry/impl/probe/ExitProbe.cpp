// A program that makes the entry, takes every service and ends without DestroyGemk, so
// that the entry is shut down at process exit. Its records go to standard error.
#include "gemkplatform/src/common/Logger.h"
#include "gemkplatform/src/entry/impl/EntryImpl.h"

#include <cstdio>
#include <memory>
#include <vector>

namespace {

class CErrorStreamSink : public gemk::log::Sink {
public:
    void Write(const gemk::log::Record&, const std::string& text) override
    {
        std::fprintf(stderr, "%s\n", text.c_str());
        std::fflush(stderr);
    }
};

// Made before main, so destroyed after the entry's holder: the services are still held
// when the holder shuts the entry down.
std::vector<std::shared_ptr<void>> g_services;

} // namespace

int main()
{
    gemk::log::Logger::Instance().AddSink(
        std::make_shared<CErrorStreamSink>(), gemk::log::Level::Error | gemk::log::Level::Check);
    gemk::detail::CreateGemk();
    const std::shared_ptr<gemk::Entry> entry = gemk::GetGemk();
    g_services = {entry->GetProfileLib(true), entry->GetLeaderboard(true), entry->GetDownloadManager(true),
        entry->GetFileDownloader(true), entry->GetNetLib(), entry->GetFileManager(), entry->GetEnvInfo(),
        entry->GetLeaderboard(false)};
    return 0;
}
