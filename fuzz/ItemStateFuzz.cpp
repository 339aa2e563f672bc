// The content item manager's state file: the input is "config.xml", which the facade's
// Init reads and hands to the item manager, its downloader and its installer; the events
// of the recovery are then taken while paused (so nothing is moved or fetched: the entry
// gives no download queue and the current list comes from its cache), and the state is
// written back.
#include "downloadmgr/src/DownloadManager.h"
#include "gemkplatform/testing/TestEntry.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// A private folder for the state and cache files, removed at exit.
struct SFolder {
    SFolder()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && *base != 0 ? base : "/tmp") + "/zj_fuzz_items_XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        root = pattern;
        for (const char* state : {"/state0", "/state1"}) {
            std::filesystem::create_directories(root + state);
            std::ofstream(root + state + "/contentCache.xml")
                << "<downloadable_content version=\"1\" min_client=\"\" user_data=\"\">"
                   "<item id=\"a\"><file rel_path=\"x\" url=\"http://127.0.0.1:1/f.pak\" hash=\"00\" size=\"4\"/>"
                   "</item></downloadable_content>";
        }
    }
    ~SFolder() { std::filesystem::remove_all(root); }
    std::string root;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SFolder folder;
    static gemk::testing::CScopedTestEntry entry;
    static const std::shared_ptr<downloadmgr::DownloadManager> manager = [] {
        auto made = std::make_shared<downloadmgr::DownloadManager>();
        made->StopProgress();
        return made;
    }();
    // Init saves the state first, into the folder of the Init before: the input goes
    // into the other one of two folders, which this Init then reads.
    static int turn = 0;
    turn = 1 - turn;
    const std::string state = folder.root + (turn != 0 ? "/state1" : "/state0");
    std::filesystem::remove(state + "/config.xml.tmp");
    {
        std::ofstream file(state + "/config.xml", std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const downloadmgr::Folders folders{gemk::filesystem::Path(folder.root + "/dl"),
        gemk::filesystem::Path(folder.root + "/install"), gemk::filesystem::Path(state)};
    manager->Init("http://127.0.0.1:1", downloadmgr::ContentListKey{"a", "b", "c"}, folders, 1, false);
    while (manager->Update()) {
    }
    manager->GetProgress("", downloadmgr::Downloading);
    manager->GetProgress("", downloadmgr::Installing);
    manager->GetListOfInstalledItems();
    manager->GetListOfItemsInProgress(downloadmgr::Installing);
    manager->SaveState();
    return 0;
}
