/*
 * Tests ItemFileDownloader on its own, one level below items: it takes an address and an expected
 * hash and returns the target path at once. The outcome comes later, when that path appears in
 * GetCompleted or GetWithError, and reading either list empties it. Finish therefore polls both
 * and gathers the results, calling RestartMarkedFiles in each round so that files with a wrong
 * hash get further attempts. Other tests look directly at the queue or the server's request log to
 * check what was sent and how often.
 */
#include "downloadmgr/src/ItemFileDownloader.h"

#include "downloadmgr/tests/ContentServerFixture.h"
#include "gemkplatform/src/entry/EnvInfo.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <regex>

namespace downloadmgr {
namespace {

using gemk::filesystem::Path;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using namespace std::chrono_literals;

class CItemFileDownloaderTest : public test::CContentServerTest {
protected:
    void SetUp() override
    {
        CContentServerTest::SetUp();
        m_Downloader->Init(1, DownloadFolder());
    }

    // Polls until the download of the address comes out of one of the two lists.
    void Finish(std::list<Path>* completed, std::list<Path>* failed, size_t expected = 1)
    {
        // Each read drains the lists, so the results are moved into the caller's lists, which
        // should start out empty. A failed ASSERT only leaves this helper, which is why callers
        // wrap it in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(WaitFor([&] {
            m_Downloader->RestartMarkedFiles();
            completed->splice(completed->end(), m_Downloader->GetCompleted());
            failed->splice(failed->end(), m_Downloader->GetWithError());
            return completed->size() + failed->size() >= expected;
        }));
    }

    std::string Uid() { return m_Entry->GetEnvInfo()->GetPropertyHash(gemk::EnvInfoGeneric::Uid); }

    std::shared_ptr<ItemFileDownloader> m_Downloader = std::make_shared<ItemFileDownloader>();
};

TEST_F(CItemFileDownloaderTest, InitSetsUpAPrivateQueueOfTwo)
{
    ASSERT_TRUE(m_Queue);
    EXPECT_EQ(m_Queue->m_Limit, 2u);
    // The folder and the block count of 1 are the two arguments given to Init in SetUp.
    EXPECT_EQ(m_Queue->m_Defaults.tempDirectory, DownloadFolder());
    EXPECT_EQ(m_Queue->m_Defaults.connectTimeout, 50000000u);
    EXPECT_EQ(m_Queue->m_Defaults.blocksCount, 1);
    EXPECT_TRUE(m_Queue->m_Defaults.confirmCompletion);
    EXPECT_TRUE(m_Queue->m_BoolOption);
    m_Downloader->EnableBackgroundDownloading(false);
    EXPECT_FALSE(m_Queue->m_BoolOption);
}

struct SAddressCase {
    const char* query;
    // The stand-in's HTTP library answers 400 to a target with a second "?", so that
    // request is checked as the queue got it.
    bool served;
};

class CRequestAddress : public CItemFileDownloaderTest, public ::testing::WithParamInterface<SAddressCase> {};

// Checks the address in three places: the queue's request, the target file name and, where the
// server accepts it, the request line.
TEST_P(CRequestAddress, CarriesTheHashedUidAfterTheAddressAsItIs)
{
    const std::string hash = Serve("a.pak", "bytes of a");
    const std::string address = m_Server.Url("/a.pak") + GetParam().query;
    const Path target = m_Downloader->DownloadFile(address, hash);
    std::list<Path> completed;
    std::list<Path> failed;
    ASSERT_NO_FATAL_FAILURE(Finish(&completed, &failed));
    // In the unserved case the error answer makes the file fail, and the single queue request
    // below shows that it is not requested anew.
    EXPECT_THAT(GetParam().served ? completed : failed, ElementsAre(target));

    const std::string uid = Uid();
    EXPECT_TRUE(std::regex_match(uid, std::regex("[0-9a-f]{40}")));
    // The suffix starts with "?" whatever the address holds, so "/a.pak?v=2" reaches the queue as
    // "/a.pak?v=2?hashed_uid=" plus the 40 hex digits.
    const std::string url = address + "?hashed_uid=" + uid;
    ASSERT_EQ(m_Queue->Requests().size(), 1u);
    EXPECT_EQ(m_Queue->Requests()[0].url, url);
    // The file name is derived from the full URL with the uid, not from the address the caller
    // passed.
    EXPECT_EQ(target, DownloadFolder() / filedownloader::FileNameForUrl(url).GetUtf8String());
    if (GetParam().served) {
        EXPECT_THAT(m_Server.GetsOf("/a.pak"), ElementsAre("GET /a.pak?hashed_uid=" + uid));
    }
}

INSTANTIATE_TEST_SUITE_P(ItemFiles, CRequestAddress,
    ::testing::Values(SAddressCase{"", true}, SAddressCase{"?v=2", false}));

TEST_F(CItemFileDownloaderTest, MatchingFileCompletesAndIsNeverFailed)
{
    const std::string bytes = test::Payload(100000, 3);
    const std::string hash = Serve("big.pak", bytes);
    const Path target = m_Downloader->DownloadFile(m_Server.Url("/big.pak"), hash);
    std::list<Path> completed;
    std::list<Path> failed;
    ASSERT_NO_FATAL_FAILURE(Finish(&completed, &failed));
    EXPECT_THAT(completed, ElementsAre(target));
    EXPECT_THAT(failed, IsEmpty());
    // Finish has already taken the result, so a second read of either list must find nothing.
    EXPECT_THAT(m_Downloader->GetWithError(), IsEmpty());
    EXPECT_THAT(m_Downloader->GetCompleted(), IsEmpty());
    EXPECT_EQ(m_Tree.Read("dl/" + target.GetFileName().GetUtf8String()), bytes);
}

struct SHashCase {
    const char* name;
    const char* overrides; // of "/f.pak"
    bool upperCase;        // the expected hash in upper case
    bool completes;
};

class CHashRestarts : public CItemFileDownloaderTest, public ::testing::WithParamInterface<SHashCase> {};

// Six fetches are the first one plus five restarts. A file that is right on the sixth still
// completes; otherwise it fails and the stop is logged with the plain address, without the uid.
TEST_P(CHashRestarts, WrongFileIsFetchedSixTimesAtMost)
{
    std::string hash = Serve("f.pak", "the right bytes");
    if (GetParam().upperCase)
        std::transform(hash.begin(), hash.end(), hash.begin(), [](char c) { return static_cast<char>(toupper(c)); });
    m_Server.SetOverrides(GetParam().overrides);
    const std::string address = m_Server.Url("/f.pak");
    const Path target = m_Downloader->DownloadFile(address, hash);
    std::list<Path> completed;
    std::list<Path> failed;
    ASSERT_NO_FATAL_FAILURE(Finish(&completed, &failed));

    EXPECT_EQ(m_Server.GetsOf("/f.pak").size(), 6u);
    EXPECT_THAT(GetParam().completes ? completed : failed, ElementsAre(target));
    EXPECT_THAT(GetParam().completes ? failed : completed, IsEmpty());
    const auto records = m_Log.Records();
    const bool stopped = std::any_of(records.begin(), records.end(), [&](const auto& record) {
        return record.level == 8u
               && record.text == "Stopping file download because restart count reached max value " + address;
    });
    EXPECT_EQ(stopped, !GetParam().completes);
    const auto invalid = std::count_if(records.begin(), records.end(), [](const auto& record) {
        return record.level == 2u && record.text.rfind("Hash invalid ", 0) == 0;
    });
    // One record is expected for each wrong fetch: five when the sixth one matches, six when none
    // does.
    EXPECT_EQ(invalid, GetParam().completes ? 5 : 6);
}

// The wrong body is 15 bytes long, just like the right one, so only the hash can tell them apart.
// In the upper-case case the bytes are right, but the comparison respects case and rejects them
// each time.
INSTANTIATE_TEST_SUITE_P(ItemFiles, CHashRestarts,
    ::testing::Values(SHashCase{"NeverMatches", R"({"files": {"/f.pak": {"body": "other bytes!!!!"}}})", false, false},
        SHashCase{"MatchesOnTheSixth", R"({"files": {"/f.pak": {"body": "other bytes!!!!", "first": 5}}})", false,
            true},
        SHashCase{"UpperCaseNeverMatches", "{}", true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CItemFileDownloaderTest, WrongFileReleasedByTheQueueIsFetchedAgain)
{
    const std::string hash = Serve("r.pak", test::Payload(5000, 8));
    const std::string other = Serve("o.pak", "other file");
    m_Server.SetOverrides(R"({"files": {"/r.pak": {"body": "wrong", "first": 2}}})");
    const Path target = m_Downloader->DownloadFile(m_Server.Url("/r.pak"), hash);
    // Waits on the queue's state rather than through Finish, so the wrong file is finished there
    // before its result is collected.
    ASSERT_TRUE(WaitFor([&] { return m_Queue->Files()[0]->GetState() == filedownloader::kCompletedDownloadState; }));
    // A later download's end lets the queue release the finished one's downloader.
    const Path otherTarget = m_Downloader->DownloadFile(m_Server.Url("/o.pak"), other);
    ASSERT_TRUE(WaitFor([&] { return m_Queue->Files()[1]->GetState() == filedownloader::kCompletedDownloadState; }));

    std::list<Path> completed;
    std::list<Path> failed;
    // Two results are expected, in no fixed order, because r.pak needs more fetches than o.pak:
    // two wrong ones and then the right one, three in all.
    ASSERT_NO_FATAL_FAILURE(Finish(&completed, &failed, 2));
    EXPECT_THAT(completed, ::testing::UnorderedElementsAre(target, otherTarget));
    EXPECT_THAT(failed, IsEmpty());
    EXPECT_EQ(m_Server.GetsOf("/r.pak").size(), 3u);
}

TEST_F(CItemFileDownloaderTest, CancelledDownloadFailsAndIsNeverRestarted)
{
    const std::string hash = Serve("s.pak", test::Payload(4000, 2));
    m_Server.SetOverrides(R"({"files": {"/s.pak": {"stall": true}}})");
    const Path target = m_Downloader->DownloadFile(m_Server.Url("/s.pak"), hash);
    // Waits until the server has seen the request, so that the cancel hits a running transfer.
    ASSERT_TRUE(WaitFor([&] { return m_Server.GetsOf("/s.pak").size() == 1; }));
    // Cancels in the queue, behind the downloader's back, which is why the file is reported as
    // failed.
    m_Queue->Files()[0]->Cancel(false);

    std::list<Path> completed;
    std::list<Path> failed;
    ASSERT_NO_FATAL_FAILURE(Finish(&completed, &failed));
    EXPECT_THAT(failed, ElementsAre(target));
    // One more restart round after the failure: the state and the number of requests must both
    // stay as they were.
    m_Downloader->RestartMarkedFiles();
    EXPECT_EQ(m_Queue->Files()[0]->GetState(), filedownloader::kCancelledDownloadState);
    EXPECT_EQ(m_Server.GetsOf("/s.pak").size(), 1u);
}

TEST_F(CItemFileDownloaderTest, UnknownAddressHasZeroProgressAndCancelsNothing)
{
    const std::string hash = Serve("k.pak", "kept");
    // The delay keeps k.pak unfinished while the calls below run, so a wrongly matched cancel
    // would still hit it.
    m_Server.SetOverrides(R"({"files": {"/k.pak": {"delay_ms": 300}}})");
    const Path target = m_Downloader->DownloadFile(m_Server.Url("/k.pak"), hash);
    const filedownloader::DownloadProgress progress = m_Downloader->GetProgress(m_Server.Url("/other.pak"));
    EXPECT_EQ(progress.downloaded, 0u);
    EXPECT_EQ(progress.total, 0u);
    EXPECT_EQ(progress.speed, 0.0f);
    m_Downloader->CancelFile(m_Server.Url("/other.pak"), true);
    // Downloads are looked up by the address passed to DownloadFile, so even the full URL that was
    // sent matches nothing.
    m_Downloader->CancelFile(m_Server.Url("/k.pak") + "?hashed_uid=" + Uid(), true);

    std::list<Path> completed;
    std::list<Path> failed;
    ASSERT_NO_FATAL_FAILURE(Finish(&completed, &failed));
    EXPECT_THAT(completed, ElementsAre(target));
}

TEST_F(CItemFileDownloaderTest, PrivateQueueRunsTwoFilesAtOnce)
{
    std::string overrides = R"({"files": {)";
    std::vector<std::string> addresses;
    for (int i = 0; i < 4; ++i) {
        const std::string path = "/q" + std::to_string(i) + ".pak";
        // Serve takes the bare name while the override keys need the leading slash, hence the
        // substr(1).
        Serve(path.substr(1), test::Payload(3000, i));
        overrides += std::string(i ? "," : "") + "\"" + path + "\": {\"stall\": true}";
        addresses.push_back(m_Server.Url(path));
    }
    m_Server.SetOverrides(overrides + "}}");
    // The hash is a dummy: the stalled files never finish, so it is never compared.
    for (const std::string& address : addresses)
        m_Downloader->DownloadFile(address, "0");
    const auto gets = [&] {
        size_t count = 0;
        for (const std::string& line : m_Server.Requests())
            count += line.rfind("GET ", 0) == 0;
        return count;
    };
    ASSERT_TRUE(WaitFor([&] { return gets() == 2; }));
    // The count reaches 2 on the way to any higher number, so the pause gives a third request time
    // to show up.
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(gets(), 2u);
    // Cancelling the two that run lets the other two start.
    m_Downloader->CancelFile(addresses[0], true);
    m_Downloader->CancelFile(addresses[1], true);
    ASSERT_TRUE(WaitFor([&] { return gets() == 4; }));
    // Files cancelled through the downloader itself do not appear as errors, unlike the one
    // cancelled directly in the queue.
    m_Downloader->CancelAll(true);
    EXPECT_THAT(m_Downloader->GetWithError(), IsEmpty());
}

TEST_F(CItemFileDownloaderTest, RefusedRequestNamesItsFileAndFails)
{
    m_Tree.File("blocked", "a file where the folder should be");
    auto downloader = std::make_shared<ItemFileDownloader>();
    downloader->Init(1, Path(m_Tree / "blocked/dl"));
    const std::string address = m_Server.Url("/none.pak");
    // Even a refused request returns the usual target path, so the caller can match the failure to
    // its file. The error is there without polling and is reported once.
    const Path target = downloader->DownloadFile(address, "0");
    EXPECT_EQ(target, Path(m_Tree / "blocked/dl")
                          / filedownloader::FileNameForUrl(address + "?hashed_uid=" + Uid()).GetUtf8String());
    EXPECT_THAT(downloader->GetCompleted(), IsEmpty());
    EXPECT_THAT(downloader->GetWithError(), ElementsAre(target));
    EXPECT_THAT(downloader->GetWithError(), IsEmpty());
}

} // namespace
} // namespace downloadmgr
