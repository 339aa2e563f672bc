/*
 * Checks that gemk::GetGemk gives whatever entry the process-wide holder has at that moment, and
 * that the test entry can stand in for a real one. Scoped entries nest through that holder, each
 * putting back what it displaced. Since the tests share the holder, each has to leave it empty for
 * the next.
 */
#include "gemkplatform/src/entry/Entry.h"

#include "gemkplatform/src/entry/EnvInfo.h"
#include "gemkplatform/src/entry/detail/GemkEntryHolder.h"
#include "gemkplatform/src/filesystem/FileManager.h"
#include "gemkplatform/testing/TestEntry.h"
#include "netlib/src/ISessionManager.h"
#include "platform/os/tests/ScopedAdapters.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

using gemk::testing::CScopedTestEntry;
using gemk::testing::CTestEntry;

TEST(EntryTest, EmptyWithNothingInstalledAndTheInstalledEntryOtherwise)
{
    ASSERT_EQ(gemk::GetGemk(), nullptr);
    {
        const CScopedTestEntry entry;
        EXPECT_EQ(gemk::GetGemk().get(), &*entry);
        {
            // Leaving the inner scope must reinstall the outer entry; merely clearing the holder
            // would make the next check see null.
            const CScopedTestEntry inner;
            EXPECT_EQ(gemk::GetGemk().get(), &*inner);
        }
        EXPECT_EQ(gemk::GetGemk().get(), &*entry);
    }
    EXPECT_EQ(gemk::GetGemk(), nullptr);
}

TEST(EntryTest, ReadersOnManyThreadsWhileTheEntryComesAndGoes)
{
    std::atomic<bool> stop{false};
    std::vector<std::thread> readers;
    for (int i = 0; i < 6; ++i) {
        readers.emplace_back([&] {
            while (!stop.load()) {
                if (const std::shared_ptr<gemk::Entry> entry = gemk::GetGemk()) {
                    // The pointer held keeps the entry alive after it is cleared.
                    entry->GetFileDownloader(true);
                }
            }
        });
    }
    for (int round = 0; round < 300; ++round) {
        // This pointer lasts until the round ends. A reader still holding the entry then is the
        // last owner, so the entry is destroyed on the reader's thread.
        auto entry = std::make_shared<CTestEntry>();
        gemk::detail::GemkEntryHolder::Instance().Exchange(entry);
        std::this_thread::yield();
        gemk::detail::GemkEntryHolder::Instance().Exchange(nullptr);
    }
    stop = true;
    // The readers use `stop` by reference and a joinable thread may not be destroyed, so all are
    // joined before the locals go.
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(gemk::GetGemk(), nullptr);
}

TEST(TestEntryTest, GivesRealServicesOrTheOnesHandedIn)
{
    const platform::os::test::CScopedAdapters adapters({});
    auto envInfo = std::make_shared<gemk::EnvInfo<1>>();
    const CScopedTestEntry entry(std::make_shared<CTestEntry>(nullptr, envInfo));
    EXPECT_EQ(entry->GetEnvInfo(), envInfo);
    const auto fileManager = entry->GetFileManager();
    ASSERT_NE(fileManager, nullptr);
    // A second call must give the same object, not a fresh one.
    EXPECT_EQ(entry->GetFileManager(), fileManager);
    const auto netLib = entry->GetNetLib();
    ASSERT_NE(netLib, nullptr);
    EXPECT_NE(netLib->CreateHttpSession("", 1), nullptr);
    // With no maker registered for them, these services are null.
    EXPECT_EQ(entry->GetFileDownloader(true), nullptr);
    EXPECT_EQ(entry->GetLeaderboard(false), nullptr);
}

TEST(TestEntryTest, RegisteredMakersAnswerUntilShutdown)
{
    const CScopedTestEntry entry;
    std::vector<bool> asked;
    // The maker returns null, so the test judges by the recorded flags and not by the result.
    entry->SetLeaderboardMaker([&](bool shared) {
        asked.push_back(shared);
        return std::shared_ptr<leaderboard::ILeaderboardClient>();
    });
    entry->GetLeaderboard(true);
    entry->GetLeaderboard(false);
    EXPECT_EQ(asked, (std::vector<bool>{true, false}));
    entry->Shutdown();
    // After Shutdown the maker is no longer asked: the count stays at the two calls above.
    entry->GetLeaderboard(true);
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(entry->GetNetLib(), nullptr);
    EXPECT_EQ(entry->GetFileManager(), nullptr);
}

} // namespace
