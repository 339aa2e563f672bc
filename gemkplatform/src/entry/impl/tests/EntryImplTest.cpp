// The counted life of the real entry, its shared and private getters, and Shutdown's
// release order and reports, with a log sink at Error and Check.
#include "gemkplatform/src/entry/impl/EntryImpl.h"

#include "downloadmgr/src/IDownloadManager.h"
#include "filedownloader/src/IDownloadManager.h"
#include "gemkplatform/src/entry/EnvInfo.h"
#include "gemkplatform/src/entry/detail/GemkEntryHolder.h"
#include "gemkplatform/src/filesystem/FileManager.h"
#include "gemkplatform/testing/TestEntry.h"
#include "gemkplatform/tests/support/LogCapture.h"
#include "leaderboard/ILeaderboardClient.h"
#include "netlib/src/CurlGlobalContext.h"
#include "netlib/src/ISessionManager.h"
#include "platform/os/tests/TestFolder.h"
#include "profilelib/src/ISyncServerClient.h"
#include "services/common/testing/StandIn.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using gemk::EntryImpl;
using gemk::detail::GemkEntryHolder;
using gemk::testing::CLogCapture;

// Both levels are needed: CreateGemk logs its refusal at Error, while the records of Shutdown's
// checks come at Check.
constexpr uint32_t kErrorAndCheck = gemk::log::Level::Error | gemk::log::Level::Check;

const char* const kDestroyWhileHeld =
    "Destroying Gemk while holding pointer on it. Instance of Gemk will not be valid after this moment";

// What Shutdown reports of each service still held elsewhere, in its order.
struct SSingletone {
    const char* message;
    // Spelled exactly as in EntryImpl, since the check turns the member's own name into text;
    // renaming the member changes the record.
    const char* member;
};
// The rows follow the order in which Shutdown checks and releases. Tests compare record i with row
// i, so a change of order there has to be made here too.
const std::vector<SSingletone> kSingletones = {
    {"Profilelib singletone is not released", "m_ProfilelLibSingletone"},
    {"Leaderboard singletone is not released", "m_LeaderboardSingletone"},
    {"DownloadManager singletone is not released", "m_DownloadMgrSingletone"},
    {"FileDownloader singletone is not released", "m_FileDownloaderSingletone"},
    {"NetLib singletone is not released", "m_NetLibSingletone"},
    {"NetLib global context is not released", "m_NetlibGlobalContext"},
    {"FileManager singletone is not released", "m_FileManagerSingletone"},
    {"EnvInfo singletone is not released", "m_EnvInfoSingletone"},
};
// Reported after all the shared services. The four kinds keep the same order among themselves.
const std::vector<std::string> kInstances = {"ProfileLib instance is not released",
    "Leaderboard instance is not released", "DownloadManager instance is not released",
    "FileDownloader instance is not released"};

// Services that hold each other raise the counts, so only the form is fixed.
void ExpectSingletoneRecord(const std::string& text, const SSingletone& singletone)
{
    // For "EnvInfo singletone is not released (Expected: (m_EnvInfoSingletone.use_count()) <= (1),
    // actual: 2 vs 1)" this is everything up to the 2. The count itself is not compared.
    const std::string start =
        std::string(singletone.message) + " (Expected: (" + singletone.member + ".use_count()) <= (1), actual: ";
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(text.rfind(start, 0), 0u) << text;
    EXPECT_GE(text.size(), 6u);
    // The tail " vs 1)" is six characters long and carries the limit that the count was checked
    // against.
    EXPECT_EQ(text.substr(text.size() - 6), " vs 1)") << text;
}

std::string InstanceRecord(const std::string& message) { return message + " (Expected: itemIter->expired())"; }

int32_t Counter() { return GemkEntryHolder::Instance().CreationCounter().load(); }

// Every test leaves the process as it found it: no entry, the count at 0, no observer.
class EntryImplTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        GemkEntryHolder& holder = GemkEntryHolder::Instance();
        // An assertion that ends a test early can leave its entry installed. It is taken out of
        // the holder first, so GetGemk no longer gives it out while it shuts down.
        if (const std::shared_ptr<gemk::detail::EntryBase> entry = holder.Exchange(nullptr))
            entry->Shutdown();
        holder.CreationCounter() = 0;
        // An observer may refer to the local variables of the test that set it, so it must not be
        // there when the next test shuts an entry down.
        EntryImpl::SetReleaseObserverForTest({});
    }

    // The reference keeps nothing alive: it is good only while the holder or a caller still holds
    // the entry. An entry of another type makes the cast throw std::bad_cast.
    static EntryImpl& Impl() { return dynamic_cast<EntryImpl&>(*gemk::GetGemk()); }
};

TEST_F(EntryImplTest, TheCountedPairMakesOneEntryAndReportsMisuse)
{
    const CLogCapture log(kErrorAndCheck);
    EXPECT_EQ(gemk::GetGemk(), nullptr);

    // Two creations make one entry; the first release leaves it working.
    gemk::detail::CreateGemk();
    // A plain pointer, because a shared one kept here would count as a holder and make the final
    // DestroyGemk report it.
    const gemk::Entry* first = gemk::GetGemk().get();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(dynamic_cast<const EntryImpl*>(first), nullptr);
    gemk::detail::CreateGemk();
    EXPECT_EQ(gemk::GetGemk().get(), first);
    gemk::DestroyGemk();
    // The count went from 2 to 1, so the entry must still be the same one and still make services.
    ASSERT_EQ(gemk::GetGemk().get(), first);
    EXPECT_NE(gemk::GetGemk()->GetFileManager(), nullptr);
    gemk::DestroyGemk();
    EXPECT_EQ(gemk::GetGemk(), nullptr);
    EXPECT_EQ(Counter(), 0);
    EXPECT_EQ(log.Texts(), std::vector<std::string>{});

    // Destroyed while a caller holds it: reported, emptied, and the copy makes fresh
    // services on request.
    gemk::detail::CreateGemk();
    std::shared_ptr<gemk::Entry> held = gemk::GetGemk();
    // Kept to the end of the test. It is the second reference behind "actual: 2 vs 1" below; the
    // other is the entry's member.
    const std::shared_ptr<gemk::EnvInfoGeneric> before = held->GetEnvInfo();
    gemk::DestroyGemk();
    EXPECT_EQ(gemk::GetGemk(), nullptr);
    // The other seven members were never filled, so their use count is 0 and their checks add no
    // record.
    EXPECT_EQ(log.Texts(), (std::vector<std::string>{kDestroyWhileHeld,
                               "EnvInfo singletone is not released (Expected: (m_EnvInfoSingletone.use_count()) <= "
                               "(1), actual: 2 vs 1)"}));
    const std::shared_ptr<gemk::EnvInfoGeneric> fresh = held->GetEnvInfo();
    ASSERT_NE(fresh, nullptr);
    // The old object is still alive through before, so the new one cannot have reused its address
    // and the comparison is reliable.
    EXPECT_NE(fresh, before);
    held.reset();

    // One release too many goes unreported; the next one is reported.
    gemk::DestroyGemk();
    EXPECT_EQ(Counter(), -1);
    // Still the two records from the held entry: going from 0 to -1 added none.
    EXPECT_EQ(log.Texts().size(), 2u);
    gemk::DestroyGemk();
    EXPECT_EQ(Counter(), -2);
    EXPECT_EQ(log.Texts().back(), "DestroyGemk() was called more times than CreateGemk()");
    EXPECT_EQ(gemk::GetGemk(), nullptr);
}

TEST_F(EntryImplTest, CreatingWhileTheHolderHoldsAnEntryMakesNothing)
{
    const CLogCapture log(kErrorAndCheck);
    // Installs its entry without touching the count, so CreateGemk below reaches 1 and gets as far
    // as looking into the holder.
    const gemk::testing::CScopedTestEntry testEntry;
    gemk::detail::CreateGemk();
    EXPECT_EQ(Counter(), 1);
    EXPECT_EQ(gemk::GetGemk().get(), &*testEntry);
    EXPECT_EQ(log.Texts(), std::vector<std::string>{"Creating Gemk while holding pointer on it. Returning"});
    // Set back by hand, since this creation made no entry for a DestroyGemk to match.
    GemkEntryHolder::Instance().CreationCounter() = 0;
}

TEST_F(EntryImplTest, SharedGettersGiveOneServiceAndPrivateOnesANewOneEachCall)
{
    gemk::detail::CreateGemk();
    const std::shared_ptr<gemk::Entry> entry = gemk::GetGemk();
    EXPECT_EQ(entry->GetEnvInfo(), entry->GetEnvInfo());
    EXPECT_EQ(entry->GetFileManager(), entry->GetFileManager());
    EXPECT_EQ(entry->GetNetLib(), entry->GetNetLib());

    // Generic because each getter returns a different pointer type. A failed assertion in here
    // leaves only the lambda, so the remaining services are still checked.
    const auto check = [](auto get) {
        const auto shared = get(true);
        ASSERT_NE(shared, nullptr);
        EXPECT_EQ(get(true), shared);
        const auto one = get(false);
        // Both private instances are held at once; had the first been dropped, the second could
        // get its address and look like the same object.
        const auto two = get(false);
        ASSERT_NE(one, nullptr);
        EXPECT_NE(one, two);
        EXPECT_NE(one, shared);
        // The entry keeps no strong reference to a private instance.
        EXPECT_EQ(one.use_count(), 1);
    };
    check([&](bool shared) { return entry->GetFileDownloader(shared); });
    check([&](bool shared) { return entry->GetDownloadManager(shared); });
    check([&](bool shared) { return entry->GetLeaderboard(shared); });
    check([&](bool shared) { return entry->GetProfileLib(shared); });
}

TEST_F(EntryImplTest, ShutdownReportsEveryServiceStillHeldInItsOrder)
{
    const CLogCapture log(kErrorAndCheck);
    gemk::detail::CreateGemk();
    // References of different types fit in one vector as pointers to void; each still counts as a
    // holder of its service.
    std::vector<std::shared_ptr<void>> kept;
    {
        // The block lets go of the entry itself before DestroyGemk, otherwise the report about
        // holding the entry would come as an extra record.
        const std::shared_ptr<gemk::Entry> entry = gemk::GetGemk();
        kept = {entry->GetProfileLib(true), entry->GetLeaderboard(true), entry->GetDownloadManager(true),
            entry->GetFileDownloader(true), entry->GetNetLib(), Impl().GetNetlibGlobalContextForTest(),
            entry->GetFileManager(), entry->GetEnvInfo()};
        // Of each kind one private instance stays alive and one is gone.
        for (bool keep : {false, true, false}) {
            auto profile = entry->GetProfileLib(false);
            auto board = entry->GetLeaderboard(false);
            auto content = entry->GetDownloadManager(false);
            auto files = entry->GetFileDownloader(false);
            if (keep)
                kept.insert(kept.end(), {profile, board, content, files});
        }
    }
    gemk::DestroyGemk();

    const std::vector<std::string> texts = log.Texts();
    // Eight shared services and one live private instance of each of four kinds: 8 + 4 = 12
    // records. The expired instances add none.
    ASSERT_EQ(texts.size(), kSingletones.size() + kInstances.size());
    // Nothing but the member and kept holds the profile service, so here the exact count can be
    // compared.
    EXPECT_EQ(texts[0], "Profilelib singletone is not released (Expected: (m_ProfilelLibSingletone.use_count()) <= "
                        "(1), actual: 2 vs 1)");
    for (size_t i = 0; i < kSingletones.size(); ++i)
        ExpectSingletoneRecord(texts[i], kSingletones[i]);
    for (size_t i = 0; i < kInstances.size(); ++i)
        EXPECT_EQ(texts[kSingletones.size() + i], InstanceRecord(kInstances[i]));
    // The records come from the checks inside Shutdown itself, at the Check level, not from some
    // other function.
    for (const gemk::testing::SCapturedRecord& record : log.Records()) {
        EXPECT_EQ(record.level, gemk::log::Level::Check);
        EXPECT_NE(record.function.find("Shutdown"), std::string::npos);
    }
}

TEST_F(EntryImplTest, ShutdownWithTheChecksOffStillEmptiesEveryReference)
{
    // A sink for another level: the checks build nothing.
    const CLogCapture log(gemk::log::Level::Info);
    gemk::detail::CreateGemk();
    std::shared_ptr<gemk::EnvInfoGeneric> held;
    // Weak references, so that watching the services does not keep them alive. The environment
    // information is left out because held keeps it on purpose.
    std::vector<std::weak_ptr<void>> services;
    {
        const std::shared_ptr<gemk::Entry> entry = gemk::GetGemk();
        held = entry->GetEnvInfo();
        services = {entry->GetProfileLib(true), entry->GetLeaderboard(true), entry->GetDownloadManager(true),
            entry->GetFileDownloader(true), entry->GetNetLib(), Impl().GetNetlibGlobalContextForTest(),
            entry->GetFileManager()};
    }
    gemk::DestroyGemk();
    EXPECT_EQ(log.Texts(), std::vector<std::string>{});
    // The members are emptied and the services destroyed even though no sink takes the checks'
    // records: releasing does not depend on checking.
    for (const std::weak_ptr<void>& service : services)
        EXPECT_TRUE(service.expired());
    // The holder of a reference keeps a working object.
    EXPECT_EQ(held->GetProperty(gemk::EnvInfoGeneric::Platform), "win32");
}

TEST_F(EntryImplTest, TheGlobalContextComesBeforeTheSessionManagerAndGoesAfterIt)
{
    gemk::detail::CreateGemk();
    std::weak_ptr<netlib::ISessionManager> manager;
    std::weak_ptr<netlib::CurlGlobalContext> context;
    {
        const std::shared_ptr<gemk::Entry> entry = gemk::GetGemk();
        // Making the entry alone makes no global context; the GetNetLib call on the next line
        // does.
        EXPECT_EQ(Impl().GetNetlibGlobalContextForTest(), nullptr);
        manager = entry->GetNetLib();
        context = Impl().GetNetlibGlobalContextForTest();
        EXPECT_FALSE(context.expired());
        entry->GetEnvInfo();
        entry->GetProfileLib(true);
    }
    std::vector<std::string> order;
    // Called between two releases. When the session manager's turn is over, it must be destroyed
    // while the global context, next in the list, is still alive.
    EntryImpl::SetReleaseObserverForTest([&](const char* member) {
        order.emplace_back(member);
        if (order.back() == "m_NetLibSingletone") {
            EXPECT_TRUE(manager.expired());
            EXPECT_FALSE(context.expired());
        }
    });
    gemk::DestroyGemk();
    EXPECT_TRUE(context.expired());
    // Every member is named, including those this test never asked for, because Shutdown passes
    // empty references through the same list.
    EXPECT_EQ(order, (std::vector<std::string>{"m_ProfilelLibSingletone", "m_LeaderboardSingletone",
                         "m_DownloadMgrSingletone", "m_FileDownloaderSingletone", "m_NetLibSingletone",
                         "m_NetlibGlobalContext", "m_FileManagerSingletone", "m_EnvInfoSingletone"}));
}

TEST_F(EntryImplTest, ThreadsRacingTheFirstCallGetOneInstance)
{
    // A service can be raced for only until it is first made, so each round starts with a new
    // entry.
    for (int round = 0; round < 20; ++round) {
        gemk::detail::CreateGemk();
        const std::shared_ptr<gemk::Entry> entry = gemk::GetGemk();
        constexpr int kThreads = 8;
        // Four slots per thread, 32 in all. Thread t writes only slots t * 4 to t * 4 + 3, so
        // thread 2 has 8 to 11 and the writes need no lock.
        std::vector<std::shared_ptr<void>> got(kThreads * 4);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                got[t * 4] = entry->GetNetLib();
                got[t * 4 + 1] = entry->GetFileDownloader(true);
                got[t * 4 + 2] = entry->GetLeaderboard(true);
                got[t * 4 + 3] = entry->GetFileManager();
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        // Thread 0's four results are the reference, so the comparison starts at thread 1.
        for (int t = 1; t < kThreads; ++t) {
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(got[t * 4 + k], got[k]) << t << " " << k;
        }
        // Drops the test's references, so that it does not hold the services while Shutdown
        // empties the entry.
        got.clear();
        gemk::DestroyGemk();
    }
}

TEST_F(EntryImplTest, GettersOnOtherThreadsWhileTheEntryIsDestroyed)
{
    for (int round = 0; round < 30; ++round) {
        gemk::detail::CreateGemk();
        std::atomic<bool> stop{false};
        std::vector<std::thread> readers;
        for (int t = 0; t < 4; ++t) {
            readers.emplace_back([&] {
                while (!stop.load()) {
                    // A live service, a fresh one or nothing: never a crash.
                    if (const std::shared_ptr<gemk::Entry> entry = gemk::GetGemk()) {
                        // These calls meet Shutdown on each of its paths: GetNetLib with the
                        // global context, a plain shared getter, and a private one that adds to a
                        // queue Shutdown walks through.
                        entry->GetNetLib();
                        entry->GetFileDownloader(true);
                        entry->GetProfileLib(false);
                    }
                }
            });
        }
        // Offers the readers a chance to run before the entry goes, though nothing makes sure that
        // they have started.
        std::this_thread::yield();
        // A reader may hold its own copy of the entry at this moment. A service it then makes in
        // the emptied entry lives until the last references to it go.
        gemk::DestroyGemk();
        stop = true;
        // The readers use stop by reference, so they have to end before the round does and stop is
        // destroyed.
        for (std::thread& reader : readers)
            reader.join();
        EXPECT_EQ(gemk::GetGemk(), nullptr);
    }
}

TEST(EntryExitTest, AnEntryLeftAtExitIsReportedAndShutDown)
{
    const platform::os::test::CTestFolder folder;
    services::testing::ChildOptions options;
    options.folder = folder.Path();
    options.outputFile = folder / "output.txt";
    options.errorFile = folder / "errors.txt";
    services::testing::CChildProgram probe;
    // A separate process is needed because the behaviour under test happens in the holder's
    // destructor at process exit; its records are read back from its error output.
    ASSERT_TRUE(probe.Start(ZJ_GEMK_EXIT_PROBE, options));
    EXPECT_EQ(probe.Wait(), 0);

    // Every shared service but the global context is held; one private leaderboard too.
    const std::vector<std::string> lines = services::testing::ReadLines(folder / "errors.txt");
    // One line about the entry, seven shared services and one private leaderboard: 1 + 7 + 1 = 9.
    ASSERT_EQ(lines.size(), 9u) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[0], "Gemk was not destroyed properly. Destroying it now");
    size_t line = 1;
    // The probe cannot hold the global context, so that row is skipped and line moves on only for
    // rows that were printed. After seven rows it is 8, the last line.
    for (const SSingletone& singletone : kSingletones) {
        if (std::string(singletone.member) != "m_NetlibGlobalContext")
            ExpectSingletoneRecord(lines[line++], singletone);
    }
    EXPECT_EQ(lines[line], InstanceRecord("Leaderboard instance is not released"));
}

} // namespace
