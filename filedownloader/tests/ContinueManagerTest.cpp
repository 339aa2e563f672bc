/*
 * Tests how a download is resumed from a JSON state file beside its target, with a recording
 * downloader in place of a real one. LoadStateAndContinue reads target.fdstate, or
 * target.fdstate_tmp when the first is missing, compares it with the URL and the target's size,
 * and starts the first saved range as block 0. ContinueOtherBlocks reads the state again and
 * starts the remaining ranges, so it comes after a successful load. A refused state is removed
 * together with the target, so the download begins from nothing. SaveState and DeleteState are
 * judged by the files they leave behind.
 */
#include "filedownloader/src/ContinueManager.h"

#include "filedownloader/src/IContinuedDownloader.h"
#include "gemkplatform/src/filesystem/detail/FileManagerWin32.h"
#include "gemkplatform/testing/TestEntry.h"
#include "gemkplatform/tests/support/LogCapture.h"
#include "gemkplatform/tests/support/TempTree.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace filedownloader {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using gemk::filesystem::Path;
using gemk::testing::SCapturedRecord;

// A mask that covers the levels the refusal table expects, 2, 4 and 0x40, in one capture. A test
// that then finds a single record knows that no second one came at another of these levels.
constexpr uint32_t kLoggedLevels = 2 | 4 | 8 | 0x40;
// The state strings below are built from this during static initialisation, which follows the
// order of definition in a file, so it has to stay above them.
const std::string kUrl = "http://127.0.0.1:8080/f";

// Records what the resume state asks of its downloader.
class CRecordingDownloader : public IContinuedDownloader {
public:
    using Started = std::tuple<uint32_t, uint64_t, uint64_t>;

    // Getters and setters share plain fields: a test sets length to play the server's answer, and
    // reads written and maxBlocks to see what the manager stored.
    const std::string& GetUrl() const override { return url; }
    const Path& GetTargetPath() const override { return target; }
    uint64_t GetLength() const override { return length; }
    void SetLength(uint64_t value) override { length = value; }
    uint64_t GetWritten() const override { return written; }
    void SetWritten(uint64_t value) override { written = value; }
    void SetDownloaderState(int state) override { downloaderStates.push_back(state); }
    unsigned int GetMaxBlocks() const override { return maxBlocks; }
    void SetMaxBlocks(unsigned int count) override { maxBlocks = count; }
    const BlockTable& GetBlocks() const override { return blocks; }
    // Notes the request without adding a block to the table, so the table holds what a test put
    // there and nothing else.
    void StartBlock(uint32_t number, uint64_t start, uint64_t end) override { started.emplace_back(number, start, end); }
    // Keeps both numbers as they are at the moment of the call, which shows whether the manager
    // had set them before asking. It answers true without comparing them.
    bool CheckCompletion() override
    {
        completions.emplace_back(length, written);
        return true;
    }
    void SetDownloadState(int state) override { downloadStates.push_back(state); }

    std::string url = kUrl;
    Path target;
    uint64_t length = 0;
    uint64_t written = 0;
    unsigned int maxBlocks = 1;
    BlockTable blocks;
    std::vector<int> downloaderStates;
    std::vector<int> downloadStates;
    std::vector<Started> started;
    std::vector<std::pair<uint64_t, uint64_t>> completions;
};

// A missing file reads as an empty string, so comparing it with an expected state fails instead of
// throwing.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class CContinueTest : public ::testing::Test {
protected:
    // A derived fixture can hand in an entry of its own; without one, a fresh entry is made for
    // the test.
    explicit CContinueTest(std::shared_ptr<gemk::testing::CTestEntry> entry = std::make_shared<gemk::testing::CTestEntry>())
        : m_Entry(std::move(entry))
    {
        // The manager was built with its pointer to the downloader while this path was still
        // empty, so it has to ask for the path when it works, not when it is constructed.
        m_Downloader.target = Path(m_Tree / "target");
    }

    std::string TargetFile() const { return m_Tree / "target"; }
    std::string StateFile() const { return m_Tree / "target.fdstate"; }
    std::string TemporaryFile() const { return m_Tree / "target.fdstate_tmp"; }
    // The content is filler: what these tests vary about the target is its size.
    void WriteTarget(size_t size) const { m_Tree.File("target", std::string(size, 't')); }
    static bool Stands(const std::string& path)
    {
        // lstat does not follow links, so a link counts as standing even if what it points to is
        // gone. A folder counts too.
        struct stat info {};
        return ::lstat(path.c_str(), &info) == 0;
    }
    // The items every record of the resume state ends with.
    std::string Items() const { return " url:  " + kUrl + " path: " + m_Downloader.target.GetAnsiString(); }

    // Destruction runs from last to first, so the manager goes before the downloader it points to,
    // and both before the folder and the entry.
    gemk::testing::CScopedTestEntry m_Entry;
    gemk::testing::CTempTree m_Tree;
    CRecordingDownloader m_Downloader;
    ContinueManager m_Manager{&m_Downloader};
};

// One state that has to be refused, with the single log record expected for it. The params are
// compared in order, their values as text.
struct SRefusalCase {
    const char* name;
    std::string state;
    int targetSize; // -1: no target file
    uint32_t level;
    std::string message; // the record's text up to the URL and path items
    std::vector<std::pair<std::string, std::string>> params;
};

class CRefusedState : public CContinueTest, public ::testing::WithParamInterface<SRefusalCase> {};

TEST_P(CRefusedState, IsLoggedAndNotUsed)
{
    const SRefusalCase& param = GetParam();
    m_Tree.File("target.fdstate", param.state);
    if (param.targetSize >= 0)
        WriteTarget(static_cast<size_t>(param.targetSize));
    const gemk::testing::CLogCapture capture(kLoggedLevels);
    EXPECT_FALSE(m_Manager.LoadStateAndContinue());
    const std::vector<SCapturedRecord> records = capture.Records();
    ASSERT_EQ(records.size(), 1u) << (records.empty() ? "" : records.back().text);
    EXPECT_EQ(records[0].level, param.level);
    // In a Check record the message is looked for within the text. Other records have to match to
    // the letter, including the URL and path at the end.
    if (param.level == gemk::log::Level::Check)
        EXPECT_THAT(records[0].text, HasSubstr(param.message));
    else
        EXPECT_EQ(records[0].text, param.message + Items());
    EXPECT_EQ(records[0].params, param.params);
    // The ranges have to be examined before the first is used: a good entry followed by a bad one
    // must start nothing either.
    EXPECT_TRUE(m_Downloader.started.empty());
    EXPECT_TRUE(m_Downloader.completions.empty());
    EXPECT_TRUE(m_Downloader.downloadStates.empty());
    // Nothing is left that a later start could take for a whole file.
    EXPECT_FALSE(Stands(TargetFile()));
    EXPECT_FALSE(Stands(StateFile()));
}

// Adds the braces and nothing else, so a caller answers for the commas between members.
std::string State(const std::string& members)
{
    return "{" + members + "}";
}

// Ends in a comma, so a further member has to follow. With 40 of 100 bytes written, a single open
// range from 40 to 100 accounts for the other 60.
const std::string kGood = R"("version":1,"url":")" + kUrl + R"(","length":100,"written":40,)";

// `count` entries of the range [40, 100).
std::string Blocks(size_t count)
{
    // The entries are identical because the tests that use them are about their number.
    std::string text = R"("blocks":[)";
    for (size_t i = 0; i < count; ++i)
        text += std::string(i == 0 ? "" : ",") + R"({"cur_pos":40,"end_pos":100})";
    return text + "]";
}

// Apart from the defect it names, a row is kept close to a usable state. Ends are exclusive, so
// with a length of 100 an end of 100 passes and 101 does not. A position of -1 must not wrap into
// a huge unsigned number, and the text "100" does not pass for a number. The "block" param counts
// from 0, so the bad second entry of EmptyRange is reported as 1. TooManyBlocks has one entry
// above the limit: 129 against 128.
const SRefusalCase kRefusalCases[] = {
    {"Version2", State(R"("version":2,"url":")" + kUrl + R"(","length":100,"written":40,"blocks":[{"cur_pos":0,"end_pos":100}])"),
        100, 4, "Unsupported fdstate version 2", {}},
    {"OtherUrl", State(R"("version":1,"url":"http://127.0.0.1:8080/g","length":100,"written":40,"blocks":[{"cur_pos":0,"end_pos":100}])"),
        100, 4, "Urls in fdstate and requested download are not the same: http://127.0.0.1:8080/g", {}},
    {"LengthZero", State(R"("version":1,"url":")" + kUrl + R"(","length":0,"written":0,"blocks":[{"cur_pos":0,"end_pos":1}])"),
        0, 0x40, "Nothing to continue, length equals 0", {}},
    {"NoTarget", State(kGood + R"("blocks":[{"cur_pos":40,"end_pos":100}])"), -1, 4, "File not found. Can't continue", {}},
    {"TargetOfAnotherSize", State(kGood + R"("blocks":[{"cur_pos":40,"end_pos":100}])"), 99, 4,
        "File has incorrect size. Can't continue", {{"fileSize", "99"}}},
    {"NoBlocks", State(R"("version":1,"url":")" + kUrl + R"(","length":100,"written":40)"), 100, 2,
        "Fdstate doesn't have information about blocks. Can't continue", {}},
    {"EmptyBlocks", State(kGood + R"("blocks":[])"), 100, 2,
        "Fdstate doesn't have information about blocks. Can't continue", {}},
    {"WrittenBeyondLength", State(R"("version":1,"url":")" + kUrl + R"(","length":100,"written":101,"blocks":[{"cur_pos":40,"end_pos":100}])"),
        100, 4, "Fdstate has more bytes written than its length. Can't continue", {{"written", "101"}, {"length", "100"}}},
    {"EmptyRange", State(kGood + R"("blocks":[{"cur_pos":40,"end_pos":100},{"cur_pos":60,"end_pos":60}])"), 100, 4,
        "Fdstate has a block outside the file. Can't continue", {{"block", "1"}}},
    {"EndBelowPosition", State(kGood + R"("blocks":[{"cur_pos":50,"end_pos":40}])"), 100, 4,
        "Fdstate has a block outside the file. Can't continue", {{"block", "0"}}},
    {"EndBeyondLength", State(kGood + R"("blocks":[{"cur_pos":40,"end_pos":101}])"), 100, 4,
        "Fdstate has a block outside the file. Can't continue", {{"block", "0"}}},
    {"NegativePosition", State(kGood + R"("blocks":[{"cur_pos":-1,"end_pos":100}])"), 100, 4,
        "Fdstate has a block outside the file. Can't continue", {{"block", "0"}}},
    {"TextPosition", State(kGood + R"("blocks":[{"cur_pos":40,"end_pos":"100"}])"), 100, 4,
        "Fdstate has a block outside the file. Can't continue", {{"block", "0"}}},
    {"EntryNotAnObject", State(kGood + R"("blocks":[[40,100]])"), 100, 4,
        "Fdstate has a block outside the file. Can't continue", {{"block", "0"}}},
    {"TooManyBlocks", State(kGood + Blocks(kMaxBlocksCount + 1)), 100, 4,
        "Fdstate has more blocks than a download runs. Can't continue", {{"blocks", std::to_string(kMaxBlocksCount + 1)}}},
};

INSTANTIATE_TEST_SUITE_P(Cases, CRefusedState, ::testing::ValuesIn(kRefusalCases),
    [](const ::testing::TestParamInfo<SRefusalCase>& info) { return std::string(info.param.name); });

// Three separate ranges within the 100 bytes. Other tests cut, pad or edit this text, so it has to
// remain a state that loads.
const std::string kThreeBlocks = State(kGood + R"("blocks":[{"cur_pos":40,"end_pos":50},{"cur_pos":60,"end_pos":70},{"cur_pos":80,"end_pos":100}])");

TEST_F(CContinueTest, ValidStateStartsTheFirstEntryAsBlockZero)
{
    m_Tree.File("target.fdstate", kThreeBlocks);
    WriteTarget(100);
    // This step puts out one request, for the first saved range. The other ranges wait for
    // ContinueOtherBlocks, and the manager holds the saved length and written count in the
    // meantime.
    ASSERT_TRUE(m_Manager.LoadStateAndContinue());
    EXPECT_THAT(m_Downloader.downloaderStates, ElementsAre(0));
    EXPECT_THAT(m_Downloader.downloadStates, ElementsAre(1));
    EXPECT_THAT(m_Downloader.started, ElementsAre(CRecordingDownloader::Started{0, 40, 50}));
    EXPECT_EQ(m_Manager.GetStoredLength(), 100u);
    EXPECT_EQ(m_Manager.GetStoredWritten(), 40u);

    // Block 0 is already under way, so numbering goes on from 1 and it is not started twice. The
    // limit rises from 1 to 3 to match the saved ranges.
    ASSERT_TRUE(m_Manager.ContinueOtherBlocks());
    EXPECT_EQ(m_Downloader.written, 40u);
    EXPECT_EQ(m_Downloader.maxBlocks, 3u);
    EXPECT_THAT(m_Downloader.started, ElementsAre(CRecordingDownloader::Started{0, 40, 50},
        CRecordingDownloader::Started{1, 60, 70}, CRecordingDownloader::Started{2, 80, 100}));
}

// The state is read again when the server's answer arrives; a rewritten one starts no more
// blocks than a download runs.
TEST_F(CContinueTest, StateRewrittenBeforeTheAnswerStartsAtMostTheBoundOfBlocks)
{
    m_Tree.File("target.fdstate", kThreeBlocks);
    WriteTarget(100);
    ASSERT_TRUE(m_Manager.LoadStateAndContinue());
    // Block 0 counts towards the bound: it was started from the old state, so 127 of the 1000
    // entries may follow to make 128.
    m_Tree.File("target.fdstate", State(kGood + Blocks(1000)));
    ASSERT_TRUE(m_Manager.ContinueOtherBlocks());
    EXPECT_EQ(m_Downloader.started.size(), kMaxBlocksCount);
}

TEST_F(CContinueTest, MoreAllowedBlocksThanSavedAreKept)
{
    m_Tree.File("target.fdstate", kThreeBlocks);
    WriteTarget(100);
    // Three saved ranges can raise the limit but not lower it, so 5 stays 5 and three blocks run.
    m_Downloader.maxBlocks = 5;
    ASSERT_TRUE(m_Manager.LoadStateAndContinue());
    ASSERT_TRUE(m_Manager.ContinueOtherBlocks());
    EXPECT_EQ(m_Downloader.maxBlocks, 5u);
    EXPECT_EQ(m_Downloader.started.size(), 3u);
}

TEST_F(CContinueTest, TemporaryStateServesWhenTheStateIsMissing)
{
    // With nothing under the final name, a complete state under the temporary name is used just
    // like a regular one.
    m_Tree.File("target.fdstate_tmp", kThreeBlocks);
    WriteTarget(100);
    ASSERT_TRUE(m_Manager.LoadStateAndContinue());
    EXPECT_THAT(m_Downloader.started, ElementsAre(CRecordingDownloader::Started{0, 40, 50}));
}

// A state that cannot be read at all, and the reason its log record has to give.
struct SDamagedCase {
    const char* name;
    const char* file; // the name the state stands under
    std::string state; // "/": a folder stands there
    const char* reason;
};

class CDamagedState : public CContinueTest, public ::testing::WithParamInterface<SDamagedCase> {};

// A state that stands but cannot be read is no reason to trust the full-size target:
// both go, and the download starts afresh.
TEST_P(CDamagedState, StartsAfreshWithoutTheTarget)
{
    const SDamagedCase& param = GetParam();
    if (param.state == "/")
        m_Tree.Folder(param.file);
    else
        m_Tree.File(param.file, param.state);
    WriteTarget(100);
    const gemk::testing::CLogCapture capture(kLoggedLevels);
    EXPECT_FALSE(m_Manager.LoadStateAndContinue());
    EXPECT_TRUE(m_Downloader.started.empty());
    EXPECT_TRUE(m_Downloader.completions.empty());
    EXPECT_FALSE(Stands(TargetFile()));
    // For a folder the test leaves open whether it is still there; its removal is required of
    // files.
    if (param.state != "/") {
        EXPECT_FALSE(Stands(m_Tree / param.file));
    }
    const std::vector<SCapturedRecord> records = capture.Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, gemk::log::Level::Error);
    EXPECT_EQ(records[0].text, "Fdstate cannot be used" + Items());
    // The names in the table begin with the six letters of "target", so skipping six characters
    // leaves the suffix, such as ".fdstate_tmp", which is added to the full target path.
    const std::vector<std::pair<std::string, std::string>> params{
        {"fdstatePath", (m_Downloader.target + (param.file + 6)).GetAnsiString()}, {"reason", param.reason}};
    EXPECT_EQ(records[0].params, params);
}

std::string Oversized()
{
    std::string huge = kThreeBlocks;
    // Spaces after the closing brace leave the JSON valid, so the size of 2 MiB is the one reason
    // to refuse it.
    huge.resize(2 * 1024 * 1024, ' ');
    return huge;
}

// Cut after 40 characters, the text ends inside the URL's port number and leaves a string and an
// object open. Four kinds of damage are repeated under the temporary name, since falling back to
// that file must not make the reading any less strict.
INSTANTIATE_TEST_SUITE_P(Cases, CDamagedState,
    ::testing::Values(SDamagedCase{"Empty", "target.fdstate", "", "it is empty"},
        SDamagedCase{"CutShort", "target.fdstate", kThreeBlocks.substr(0, 40), "it is not a JSON object"},
        SDamagedCase{"NotAnObject", "target.fdstate", "[1,2,3]", "it is not a JSON object"},
        SDamagedCase{"Zeros", "target.fdstate", std::string(64, '\0'), "it is not a JSON object"},
        SDamagedCase{"Oversized", "target.fdstate", Oversized(), "it is too large to be one"},
        SDamagedCase{"AFolder", "target.fdstate", "/", "it is not a file"},
        SDamagedCase{"EmptyTemporary", "target.fdstate_tmp", "", "it is empty"},
        SDamagedCase{"CutTemporary", "target.fdstate_tmp", kThreeBlocks.substr(0, 40), "it is not a JSON object"},
        SDamagedCase{"OversizedTemporary", "target.fdstate_tmp", Oversized(), "it is too large to be one"},
        SDamagedCase{"FolderTemporary", "target.fdstate_tmp", "/", "it is not a file"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CContinueTest, AnEmptyObjectIsNoStateToTrustEither)
{
    // This parses as an object, so it gets past the tests for unreadable files, but it has no
    // version, URL or length to continue from. The target goes here as well.
    m_Tree.File("target.fdstate", "{}");
    WriteTarget(100);
    EXPECT_FALSE(m_Manager.LoadStateAndContinue());
    EXPECT_TRUE(m_Downloader.started.empty());
    EXPECT_FALSE(Stands(TargetFile()));
}

TEST_F(CContinueTest, CompleteStateCompletesWithoutRequest)
{
    // With written equal to length nothing is left to fetch, so an empty block list is accepted
    // here, while the same list with 40 of 100 bytes written is refused.
    m_Tree.File("target.fdstate", State(R"("version":1,"url":")" + kUrl + R"(","length":100,"written":100,"blocks":[])"));
    WriteTarget(100);
    ASSERT_TRUE(m_Manager.LoadStateAndContinue());
    // The pair shows that the manager gave the downloader both saved numbers before asking it to
    // complete.
    EXPECT_THAT(m_Downloader.completions, ElementsAre(std::pair<uint64_t, uint64_t>{100, 100}));
    EXPECT_TRUE(m_Downloader.started.empty());
}

TEST_F(CContinueTest, TargetWithoutStateAsksForItsFirstByte)
{
    // A target with no state beside it is taken as possibly whole. Its size becomes the stored
    // length, and a request for the range from 0 to 1 lets the server's length be compared with
    // it. That one byte is fetched again, so 1000 - 1 = 999 count as written.
    WriteTarget(1000);
    ASSERT_TRUE(m_Manager.LoadStateAndContinue());
    EXPECT_EQ(m_Manager.GetStoredLength(), 1000u);
    EXPECT_EQ(m_Manager.GetStoredWritten(), 999u);
    EXPECT_THAT(m_Downloader.downloaderStates, ElementsAre(0));
    EXPECT_THAT(m_Downloader.downloadStates, ElementsAre(1));
    EXPECT_THAT(m_Downloader.started, ElementsAre(CRecordingDownloader::Started{0, 0, 1}));
    // Plays the server's answer. As the length agrees, ContinueOtherBlocks has no further range to
    // start and sets the written count; the byte of block 0 brings it to 1000.
    m_Downloader.length = 1000;
    EXPECT_TRUE(m_Manager.IsStoredLengthEqual());
    ASSERT_TRUE(m_Manager.ContinueOtherBlocks());
    EXPECT_EQ(m_Downloader.written, 999u);
    EXPECT_EQ(m_Downloader.started.size(), 1u);
}

TEST_F(CContinueTest, NothingAtAllStartsFromNothing)
{
    // Neither a target nor a state is there, and false leaves the caller to begin an ordinary
    // download.
    EXPECT_FALSE(m_Manager.LoadStateAndContinue());
    EXPECT_TRUE(m_Downloader.started.empty());
}

// Damaged states: whatever is accepted starts only ranges inside the file.
TEST_F(CContinueTest, DamagedStatesNeverStartARangeOutsideTheFile)
{
    WriteTarget(100);
    // The seed is fixed and the generator's sequence is laid down by the C++ standard. With plain
    // remainders instead of library distributions, a failing round comes out the same elsewhere.
    std::mt19937 random(46);
    // Digits and JSON punctuation, so that an edit can change a number or the structure and not
    // merely spoil a letter.
    const std::string alphabet = "0123456789-{}[]\":,. e";
    int accepted = 0;
    for (int round = 0; round < 400; ++round) {
        std::string text = kThreeBlocks;
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int edit = 0; edit < edits; ++edit) {
            // At most four characters are erased from a much longer text, so the size cannot reach
            // 0 here.
            const size_t at = random() % text.size();
            // Replaces, removes or inserts one character. The last two also change how many digits
            // a number has, as when 100 becomes 10 or 1000.
            switch (random() % 3) {
            case 0: text[at] = alphabet[random() % alphabet.size()]; break;
            case 1: text.erase(at, 1); break;
            default: text.insert(at, 1, alphabet[random() % alphabet.size()]); break;
            }
        }
        // Written anew in each round, because a refusal in the round before has removed the state.
        m_Tree.File("target.fdstate", text);
        WriteTarget(100); // a refused state takes the target with it
        m_Downloader.started.clear();
        m_Downloader.completions.clear();
        // An edit can also produce a state that counts as complete. Then no block was started, and
        // there is nothing for ContinueOtherBlocks to follow.
        if (m_Manager.LoadStateAndContinue() && m_Downloader.completions.empty()) {
            ++accepted;
            m_Manager.ContinueOtherBlocks();
        }
        // Covers the blocks of both steps, as the second reads the file again and has to keep to
        // the same bounds. The text is printed so that a failing state can be replayed.
        for (const auto& [number, start, end] : m_Downloader.started) {
            EXPECT_LT(start, end) << text;
            EXPECT_LE(end, 100u) << text;
        }
        EXPECT_LE(m_Downloader.written, 100u) << text;
    }
    // Most single edits of digits leave a usable state: the check is not vacuous.
    EXPECT_GT(accepted, 0);
}

// The downloader's table: blocks 0 and 2 are complete, block 1 is not.
void FillBlocks(BlockTable& blocks)
{
    // A block whose position equals its end has nothing left to fetch. Block 1 has 50000 - 30000 =
    // 20000 bytes open.
    const uint64_t ranges[][2] = {{30000, 30000}, {30000, 50000}, {100000, 100000}};
    for (uint32_t number = 0; number < 3; ++number) {
        Block& block = blocks[number];
        block.m_CurPos = ranges[number][0];
        block.m_EndPos = ranges[number][1];
    }
}

TEST_F(CContinueTest, SavesTheIncompleteBlocksAsOneLine)
{
    // A leftover under the temporary name must neither stop the save nor end up in the result, and
    // the name has to be free again afterwards.
    m_Tree.File("target.fdstate_tmp", "left by an earlier writer");
    m_Downloader.length = 100000;
    // Agrees with the table: 100000 bytes less the 20000 still open in block 1.
    m_Downloader.written = 80000;
    FillBlocks(m_Downloader.blocks);
    ASSERT_TRUE(m_Manager.SaveState());
    // Members stand in alphabetical order and a newline ends the file. Block numbers are not
    // saved, so the range of block 1 would be started as block 0 on resuming.
    EXPECT_EQ(ReadFile(StateFile()), R"({"blocks":[{"cur_pos":30000,"end_pos":50000}],"length":100000,"url":")" + kUrl
            + R"(","version":1,"written":80000})" + "\n");
    struct stat info {};
    ASSERT_EQ(::stat(StateFile().c_str(), &info), 0);
    // Read and write for the owner, and no access for the group or others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_FALSE(Stands(TemporaryFile()));
}

TEST_F(CContinueTest, ALinkAtTheTemporaryNameIsRemovedNotFollowed)
{
    m_Tree.File("victim", "keep");
    // Opening the temporary name for writing as it stands would follow the link and put the state
    // into "victim". The unchanged "keep" shows that the link itself was removed first.
    m_Tree.Link(m_Tree / "victim", "target.fdstate_tmp");
    m_Downloader.length = 100000;
    FillBlocks(m_Downloader.blocks);
    ASSERT_TRUE(m_Manager.SaveState());
    EXPECT_EQ(ReadFile(m_Tree / "victim"), "keep");
    EXPECT_THAT(ReadFile(StateFile()), HasSubstr("\"cur_pos\":30000"));
}

TEST_F(CContinueTest, AStateThatCannotBeWrittenIsReported)
{
    // A file cannot take the place of a folder, so the save fails. The system's own error text has
    // to reach the log as the reason, next to the full path of the state.
    m_Tree.Folder("target.fdstate");
    m_Downloader.length = 100000;
    const gemk::testing::CLogCapture capture(gemk::log::Level::Error);
    EXPECT_FALSE(m_Manager.SaveState());
    const std::vector<SCapturedRecord> records = capture.Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].text, "Can't write fdstate" + Items());
    const std::vector<std::pair<std::string, std::string>> params{
        {"fdstatePath", (m_Downloader.target + ".fdstate").GetAnsiString()}, {"reason", std::strerror(EISDIR)}};
    EXPECT_EQ(records[0].params, params);
}

TEST_F(CContinueTest, DeleteStateRemovesBothFilesAndTheStoredNumbers)
{
    m_Tree.File("target.fdstate", kThreeBlocks);
    WriteTarget(100);
    ASSERT_TRUE(m_Manager.LoadStateAndContinue());
    // Created after the load so that both names exist when DeleteState runs.
    m_Tree.File("target.fdstate_tmp", kThreeBlocks);
    m_Manager.DeleteState();
    struct stat info {};
    EXPECT_NE(::lstat(StateFile().c_str(), &info), 0);
    EXPECT_NE(::lstat(TemporaryFile().c_str(), &info), 0);
    // Unlike a refused load, this leaves the target in place: the saved progress goes, the
    // downloaded bytes do not.
    EXPECT_EQ(::lstat(TargetFile().c_str(), &info), 0);
    EXPECT_EQ(m_Manager.GetStoredLength(), 0u);
    EXPECT_EQ(m_Manager.GetStoredWritten(), 0u);
}

// The length the manager has stored against the one the downloader reports, with the expected
// answers of the two comparisons.
struct SStoredLengthCase {
    uint64_t stored; // 0: nothing read
    uint64_t length;
    bool equal;
    bool different;
};

class CStoredLength : public CContinueTest, public ::testing::WithParamInterface<SStoredLengthCase> {};

TEST_P(CStoredLength, ComparesWithTheDownloadersLength)
{
    // ContinueWholeFile takes the target's size as the stored length, so a target of that size is
    // enough to set it without writing a state.
    if (GetParam().stored != 0) {
        WriteTarget(static_cast<size_t>(GetParam().stored));
        ASSERT_TRUE(m_Manager.ContinueWholeFile());
    }
    m_Downloader.length = GetParam().length;
    EXPECT_EQ(m_Manager.IsStoredLengthEqual(), GetParam().equal);
    EXPECT_EQ(m_Manager.IsStoredLengthDifferent(), GetParam().different);
}

// The two comparisons are not opposites: with nothing stored both are false, even against a length
// of 0, so one cannot be replaced by negating the other. Once 10 is stored, a downloader length of
// 0 counts as different.
INSTANTIATE_TEST_SUITE_P(Cases, CStoredLength,
    ::testing::Values(SStoredLengthCase{0, 0, false, false}, SStoredLengthCase{0, 10, false, false},
        SStoredLengthCase{10, 10, true, false}, SStoredLengthCase{10, 11, false, true},
        SStoredLengthCase{10, 0, false, true}));

} // namespace
} // namespace filedownloader
