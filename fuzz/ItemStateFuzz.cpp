// The content item manager's state file: the input is "config.xml", read by the state
// file, whose "downloader" node an item downloader restores (no queue, so no network)
// and writes back.
#include "downloadmgr/src/IItemDownloaderOwner.h"
#include "downloadmgr/src/ItemDownloader.h"
#include "downloadmgr/src/State.h"
#include "gemkplatform/testing/TestEntry.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

class COwner : public downloadmgr::IItemDownloaderOwner {
public:
    explicit COwner(const std::string& folder) : m_Folder(folder) {}
    gemk::filesystem::Path GetDownloadFolder() const override { return m_Folder; }
    gemk::filesystem::Path GetInstallFolder() const override { return m_Folder; }
    int GetBlocksCount() const override { return 1; }
    void PostEvent(const downloadmgr::Event&) override {}

private:
    gemk::filesystem::Path m_Folder;
};

// A private folder for the state file, removed at exit.
struct SFolder {
    SFolder()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && *base != 0 ? base : "/tmp") + "/zj_fuzz_items_XXXXXX";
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
        std::ofstream file(folder.root + "/config.xml", std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    downloadmgr::State state;
    state.SetPath(gemk::filesystem::Path(folder.root + "/config.xml"));
    pugi::xml_document document;
    state.Load(document);

    COwner owner(folder.root);
    downloadmgr::ItemDownloader downloader(owner);
    downloader.Init();
    downloader.ApplyState(document.child("config").child("item_manager").child("downloader"));
    uint64_t downloaded = 0;
    uint64_t total = 0;
    downloader.GetProgress("", downloaded, total);
    downloader.Update();
    pugi::xml_document saved;
    pugi::xml_node node = saved.append_child("downloader");
    downloader.SaveState(node);
    return 0;
}
