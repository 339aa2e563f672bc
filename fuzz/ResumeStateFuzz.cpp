// The download resume state: the input is the ".fdstate" file beside a target file of
// kLength bytes, read by the resume state of a recording downloader (no network). Every
// range the state starts must lie inside the file and be non-empty.
#include "filedownloader/src/ContinueManager.h"
#include "filedownloader/src/IContinuedDownloader.h"
#include "gemkplatform/testing/TestEntry.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

constexpr uint64_t kLength = 4096;
const std::string kUrl = "http://127.0.0.1:8080/f";

class CCheckingDownloader : public filedownloader::IContinuedDownloader {
public:
    explicit CCheckingDownloader(const std::string& target) : m_Target(target) {}

    const std::string& GetUrl() const override { return kUrl; }
    const gemk::filesystem::Path& GetTargetPath() const override { return m_Target; }
    uint64_t GetLength() const override { return m_Length; }
    void SetLength(uint64_t value) override { m_Length = value; }
    uint64_t GetWritten() const override { return m_Written; }
    void SetWritten(uint64_t value) override { m_Written = value; }
    void SetDownloaderState(int) override {}
    unsigned int GetMaxBlocks() const override { return m_MaxBlocks; }
    void SetMaxBlocks(unsigned int count) override { m_MaxBlocks = count; }
    const filedownloader::BlockTable& GetBlocks() const override { return m_Blocks; }
    void StartBlock(uint32_t, uint64_t start, uint64_t end) override
    {
        if (start >= end || end > kLength)
            __builtin_trap(); // a range outside the file
    }
    bool CheckCompletion() override
    {
        if (m_Written != m_Length)
            __builtin_trap();
        return true;
    }
    void SetDownloadState(int) override {}

private:
    gemk::filesystem::Path m_Target;
    uint64_t m_Length = 0;
    uint64_t m_Written = 0;
    unsigned int m_MaxBlocks = 1;
    filedownloader::BlockTable m_Blocks;
};

// A private folder holding the target file, removed at exit.
struct SFolder {
    SFolder()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && *base != 0 ? base : "/tmp") + "/zj_fuzz_state_XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        root = pattern;
    }
    ~SFolder() { std::filesystem::remove_all(root); }
    std::string root;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SFolder folder;
    static gemk::testing::CScopedTestEntry entry;
    {
        // Made again each time: a refused state takes the target with it.
        std::ofstream(folder.root + "/target", std::ios::binary | std::ios::trunc) << std::string(kLength, 't');
        std::ofstream state(folder.root + "/target.fdstate", std::ios::binary | std::ios::trunc);
        state.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    CCheckingDownloader downloader(folder.root + "/target");
    filedownloader::ContinueManager manager(&downloader);
    if (manager.LoadStateAndContinue())
        manager.ContinueOtherBlocks();
    return 0;
}
