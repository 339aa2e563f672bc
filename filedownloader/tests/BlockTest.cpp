/*
 * Exercises a single Block: bytes go in through OnReceive and gather in a buffer, and WriteBuffer
 * puts them into a target file at m_CurPos, moving that position and setting m_State. Start turns
 * a byte range into a request to a local HTTP server, which records the headers it received. Where
 * no request is needed, the tests set the positions by hand and then compare the file's text with
 * the block's fields. A block takes bytes or starts a request after CreateSession has succeeded,
 * so the fixture does that first. The last test destroys a block while its request is still
 * delivering.
 */
#include "filedownloader/src/Block.h"

#include "gemkplatform/src/filesystem/File.h"
#include "gemkplatform/src/filesystem/FileManager.h"
#include "gemkplatform/testing/ScopedGemk.h"
#include "gemkplatform/tests/support/LogCapture.h"
#include "gemkplatform/tests/support/TempTree.h"
#include "netlib/src/PoolNumber.h"
#include "netlib/testing/LocalHttpServer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace filedownloader {
namespace {

using ::testing::HasSubstr;
using namespace std::chrono_literals;

constexpr uint64_t kNo = Block::kNoPosition;
// Longer than the slowest scripted answer here, whose 200 chunks at 20 ms take about 4 s, so a
// wait that runs out means a request that hangs.
const netlib::Duration kBlockWait = std::chrono::duration_cast<netlib::Duration>(10s);

// Reads in binary so the bytes compare as they stand. A file that cannot be opened gives an empty
// string, not an error.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class CBlockTest : public ::testing::Test {
protected:
    // A block without a session refuses both OnReceive and Start. A fatal failure here keeps the
    // test body from running.
    void SetUp() override { ASSERT_TRUE(m_Block.CreateSession(netlib::PoolNumberOf(this))); }

    // Writes the text first and opens the existing file for reading and writing, so the bytes a
    // test does not overwrite stay there to be compared.
    std::shared_ptr<gemk::filesystem::File> OpenTarget(const std::string& text)
    {
        m_Tree.File("target", text);
        return m_Entry->GetFileManager()->Open(gemk::filesystem::Path(m_Tree / "target"),
            gemk::filesystem::READ | gemk::filesystem::WRITE);
    }

    // ASSERT_TRUE returns from this helper, not from the calling test, which is why it has to be
    // void: a refused chunk is reported, but the test goes on.
    void Receive(const std::string& bytes) { ASSERT_TRUE(m_Block.OnReceive(bytes.data(), static_cast<uint32_t>(bytes.size()))); }

    // Members are destroyed from last to first, so the block goes while the server, the folder and
    // the platform entry it may use still stand. Keep the entry first and the block last.
    gemk::testing::CScopedGemk m_Entry;
    netlib::testing::CLocalHttpServer m_Server;
    gemk::testing::CTempTree m_Tree;
    Block m_Block;
};

// The range as handed to Start, its end exclusive, and the positions the block holds afterwards,
// where an endPos of 0 stands for an end not known.
struct SRangeCase {
    const char* name;
    uint64_t start;
    uint64_t end;
    const char* range; // nullptr: no Range header
    uint64_t startPos;
    uint64_t endPos;
};

class CBlockRange : public CBlockTest, public ::testing::WithParamInterface<SRangeCase> {};

TEST_P(CBlockRange, IsSentAsTheServerRecordsIt)
{
    const SRangeCase& param = GetParam();
    m_Server.Script("/f", netlib::testing::RouteScript{});
    netlib::HttpRequest request;
    request.url = m_Server.Url("/f");
    ASSERT_TRUE(m_Block.Start(request, param.start, param.end, nullptr));
    // WriteBuffer is not called in this test, so these are the positions Start has set, whatever
    // the server has answered by now.
    EXPECT_EQ(m_Block.m_StartPos, param.startPos);
    EXPECT_EQ(m_Block.m_CurPos, param.startPos);
    EXPECT_EQ(m_Block.m_EndPos, param.endPos);
    EXPECT_EQ(m_Block.m_State, Block::kRunningState);
    ASSERT_TRUE(m_Block.m_Operation->Wait(kBlockWait));
    // Read after the wait, when the request has run. One entry also shows that the block asked the
    // server once.
    const auto requests = m_Server.RequestsTo("/f");
    ASSERT_EQ(requests.size(), 1u);
    if (param.range == nullptr)
        EXPECT_FALSE(requests[0].HasHeader("Range")) << requests[0].Header("Range");
    else
        EXPECT_EQ(requests[0].Header("Range"), param.range);
}

// An HTTP range includes its last byte and the block's end does not, so 100 to 200 is sent as
// 100-199 and 0 to 1 as 0-0. Without start and end there is no header and the block begins at 0. A
// start with an end of kNo or 0 leaves the range open.
const SRangeCase kRangeCases[] = {
    {"NoStartNoEnd", kNo, kNo, nullptr, 0, 0},
    {"StartAndEnd", 100, 200, "bytes=100-199", 100, 200},
    {"FirstByte", 0, 1, "bytes=0-0", 0, 1},
    {"OpenEnd", 100, kNo, "bytes=100-", 100, 0},
    {"UnknownEnd", 0, 0, "bytes=0-", 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, CBlockRange, ::testing::ValuesIn(kRangeCases),
    [](const ::testing::TestParamInfo<SRangeCase>& info) { return std::string(info.param.name); });

struct SNeedsWriteCase {
    const char* name;
    uint32_t fill;
    uint64_t curPos;
    uint64_t endPos;
    bool force;
    bool expected;
};

class CBlockNeedsWrite : public ::testing::TestWithParam<SNeedsWriteCase> {};

TEST_P(CBlockNeedsWrite, FollowsFillEndAndForce)
{
    // The answer rests on three fields and the flag, so a bare block without a session will do.
    Block block;
    block.m_BufferFill = GetParam().fill;
    block.m_CurPos = GetParam().curPos;
    block.m_EndPos = GetParam().endPos;
    EXPECT_EQ(block.NeedsWrite(GetParam().force), GetParam().expected);
}

// With no end set, 49152 buffered bytes still leave room for another chunk and 49153 do not. With
// an end, a write is due once the bytes pass it: 1000 + 101 = 1101 lies beyond 1100, while 1000 +
// 100 just meets it. Force asks for a write at one byte, but not for an empty buffer.
const SNeedsWriteCase kNeedsWriteCases[] = {
    {"RoomForAnotherChunk", 49152, 0, 0, false, false},
    {"NoRoomForAnotherChunk", 49153, 0, 0, false, true},
    {"CrossesTheEnd", 101, 1000, 1100, false, true},
    {"EndsExactlyAtTheEnd", 100, 1000, 1100, false, false},
    {"ForcedWithBytes", 1, 0, 0, true, true},
    {"ForcedEmpty", 0, 0, 0, true, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, CBlockNeedsWrite, ::testing::ValuesIn(kNeedsWriteCases),
    [](const ::testing::TestParamInfo<SNeedsWriteCase>& info) { return std::string(info.param.name); });

TEST_F(CBlockTest, WritesAtItsPosition)
{
    const auto file = OpenTarget("0123456789");
    ASSERT_NE(file, nullptr);
    m_Block.m_CurPos = 3;
    // The two chunks gather in the buffer and leave in one write: three bytes at offset 3 replace
    // "345", and the position moves from 3 to 6.
    Receive("ab");
    Receive("c");
    EXPECT_EQ(m_Block.WriteBuffer(*file), 3u);
    file->Close();
    EXPECT_EQ(ReadText(m_Tree / "target"), "012abc6789");
    EXPECT_EQ(m_Block.m_CurPos, 6u);
    EXPECT_EQ(m_Block.m_BufferFill, 0u);
    EXPECT_EQ(m_Block.m_State, Block::kRunningState);
}

TEST_F(CBlockTest, ClipsAtTheEndAndEnds)
{
    const auto file = OpenTarget("0123456789");
    m_Block.m_CurPos = 3;
    // The room left is 5 - 3 = 2 bytes, so "ab" is written, "c" is dropped and offset 5 keeps its
    // "5". Reaching the end is what completes the block.
    m_Block.m_EndPos = 5;
    Receive("abc");
    EXPECT_EQ(m_Block.WriteBuffer(*file), 2u);
    file->Close();
    EXPECT_EQ(ReadText(m_Tree / "target"), "012ab56789");
    EXPECT_EQ(m_Block.m_State, Block::kEndReachedState);
    EXPECT_TRUE(m_Block.IsComplete());
}

TEST_F(CBlockTest, BytesWhollyBeyondTheEndAreDropped)
{
    const auto file = OpenTarget("0123456789");
    m_Block.m_CurPos = 5;
    // Position and end are equal, so the room is 0. The buffer is emptied all the same, and the
    // state changes though nothing was written.
    m_Block.m_EndPos = 5;
    Receive("abc");
    EXPECT_EQ(m_Block.WriteBuffer(*file), 0u);
    file->Close();
    EXPECT_EQ(ReadText(m_Tree / "target"), "0123456789");
    EXPECT_EQ(m_Block.m_State, Block::kEndReachedState);
    EXPECT_EQ(m_Block.m_BufferFill, 0u);
}

TEST_F(CBlockTest, SeekFailureEndsTheBlock)
{
    const gemk::testing::CLogCapture capture(gemk::log::Level::Error);
    const auto file = OpenTarget("0123456789");
    // A closed file makes the seek fail. WriteBuffer returns 0 here as it does for dropped bytes,
    // so a caller has to look at m_State to tell the two apart.
    file->Close();
    Receive("abc");
    EXPECT_EQ(m_Block.WriteBuffer(*file), 0u);
    EXPECT_EQ(m_Block.m_State, Block::kFileFailedState);
    EXPECT_THAT(capture.Texts(), ::testing::Contains(HasSubstr("Seek failed")));
}

TEST_F(CBlockTest, WriteFailureEndsTheBlock)
{
    const gemk::testing::CLogCapture capture(gemk::log::Level::Error);
    // On Linux /dev/full can be opened and positioned, but a write to it fails for lack of space,
    // so this gets past the seek.
    const auto file = m_Entry->GetFileManager()->Open(gemk::filesystem::Path("/dev/full"), gemk::filesystem::WRITE);
    ASSERT_NE(file, nullptr);
    const std::string bytes(Block::kBufferSize, 'x');
    Receive(bytes);
    EXPECT_EQ(m_Block.WriteBuffer(*file), 0u);
    EXPECT_EQ(m_Block.m_State, Block::kFileFailedState);
    // The position has not moved, so bytes that did not reach the file are not counted as written.
    EXPECT_EQ(m_Block.m_CurPos, 0u);
    EXPECT_THAT(capture.Texts(), ::testing::Contains(HasSubstr("Write failed")));
}

TEST_F(CBlockTest, AChunkThatDoesNotFitIsRefusedWhole)
{
    const gemk::testing::CLogCapture capture(gemk::log::Level::Check);
    // Leaves exactly ten bytes free. A chunk of 11 is refused without taking its first ten, so the
    // fill stays as it was, and a chunk of ten then fills the buffer to the last byte.
    const std::string most(Block::kBufferSize + Block::kMaxChunkSize - 10, 'a');
    Receive(most);
    const std::string chunk(11, 'b');
    EXPECT_FALSE(m_Block.OnReceive(chunk.data(), static_cast<uint32_t>(chunk.size())));
    EXPECT_EQ(m_Block.m_BufferFill, most.size());
    ASSERT_EQ(capture.Records().size(), 1u);
    EXPECT_THAT(capture.Texts()[0], HasSubstr("WriteBuffer were not called, buffer overflow"));
    // What still fits is taken.
    EXPECT_TRUE(m_Block.OnReceive(chunk.data(), 10));
    EXPECT_EQ(m_Block.m_BufferFill, Block::kBufferSize + Block::kMaxChunkSize);
}

// A plain TEST, because the fixture would create the platform entry that has to be absent here.
// CreateSession then fails, and the other calls answer false or 0 instead of using a session or
// request that does not exist.
TEST(BlockWithoutSessionTest, TakesNothingAndStartsNothing)
{
    ASSERT_EQ(gemk::GetGemk(), nullptr);
    Block block;
    EXPECT_FALSE(block.CreateSession(1));
    const char byte = 'x';
    EXPECT_FALSE(block.OnReceive(&byte, 1));
    EXPECT_FALSE(block.Start(netlib::HttpRequest(), 0, 10, nullptr));
    EXPECT_EQ(block.GetSpeed(), 0.0);
    EXPECT_EQ(block.GetLatency(), 0u);
}

TEST_F(CBlockTest, SpeedAndLatencyComeFromTheRequest)
{
    EXPECT_EQ(m_Block.GetSpeed(), 0.0);
    EXPECT_EQ(m_Block.GetLatency(), 0u);
    netlib::testing::RouteScript script;
    script.body = std::string(200000, 'z');
    // The delay keeps the time to the first byte above zero, so a measured latency can be told
    // from the 0 of a block that has no request.
    script.delay = 20ms;
    m_Server.Script("/f", script);
    netlib::HttpRequest request;
    request.url = m_Server.Url("/f");
    ASSERT_TRUE(m_Block.Start(request, kNo, kNo, nullptr));
    ASSERT_TRUE(m_Block.m_Operation->Wait(kBlockWait));
    ASSERT_TRUE(m_Block.m_Operation->IsStateSucceeded());
    EXPECT_EQ(m_Block.GetSpeed(), static_cast<double>(m_Block.m_Operation->GetProgress().speed));
    const int64_t latency = m_Block.m_Operation->GetResult().timeToFirstByte.count();
    EXPECT_GT(latency, 0);
    EXPECT_EQ(m_Block.GetLatency(), static_cast<uint64_t>(latency));
}

TEST_F(CBlockTest, DestroyingTheBlockCancelsItsRequest)
{
    netlib::testing::RouteScript script;
    // 200 chunks 20 ms apart take about 4 s, so the request is still delivering when the block is
    // destroyed after the first call.
    script.dripChunks = 200;
    script.dripChunk = std::string(100, 'd');
    script.dripInterval = 20ms;
    m_Server.Script("/slow", script);
    auto block = std::make_unique<Block>();
    ASSERT_TRUE(block->CreateSession(netlib::PoolNumberOf(block.get())));
    // The calls of the request's data callback, counted and told to the test. The
    // callback hands chunks to the block until the test destroys it, under the lock, so
    // that a call in flight never reaches a destroyed block; the record is shared with the
    // request, which the HTTP layer may keep after the test.
    struct SCalls {
        std::mutex mutex;
        std::condition_variable arrived;
        int count = 0;
        // Guarded by the mutex. Null tells the callback that the block is gone, and it then
        // returns false.
        Block* target = nullptr;
        // Waits until more than `seen` calls came; false when none comes within `limit`.
        bool WaitAbove(int seen, std::chrono::milliseconds limit)
        {
            std::unique_lock<std::mutex> lock(mutex);
            // The count is compared under the lock, so a call that came before the wait began is
            // not missed.
            return arrived.wait_for(lock, limit, [&] { return count > seen; });
        }
        int Count()
        {
            const std::lock_guard<std::mutex> lock(mutex);
            return count;
        }
    };
    const auto calls = std::make_shared<SCalls>();
    calls->target = block.get();
    netlib::HttpRequest request;
    request.url = m_Server.Url("/slow");
    request.dataCallback = [calls](const void* data, uint32_t size) {
        const std::lock_guard<std::mutex> lock(calls->mutex);
        ++calls->count;
        calls->arrived.notify_all();
        return calls->target && calls->target->OnReceive(data, size);
    };
    ASSERT_TRUE(block->Start(request, kNo, kNo, nullptr));
    // Kept apart because the block's own pointer goes with the block, while the request's final
    // state is checked afterwards.
    const std::shared_ptr<netlib::IHttpOperation> operation = block->m_Operation;
    ASSERT_TRUE(calls->WaitAbove(0, 20s));
    {
        // Getting the lock waits for a callback that is still inside OnReceive; a later one finds
        // null. The lock is released before the block is destroyed, so callbacks are not held up
        // while the destructor runs.
        const std::lock_guard<std::mutex> lock(calls->mutex);
        calls->target = nullptr;
    }
    block.reset();
    ASSERT_TRUE(operation->Wait(kBlockWait));
    // Tells a cancelled request from one that simply ran to its end, which would also fit within
    // the wait.
    EXPECT_EQ(operation->GetState(), netlib::kCancelledHttpState);
    // A window for a call after the cancel: a loaded machine may miss one, never invent one.
    EXPECT_FALSE(calls->WaitAbove(calls->Count(), 100ms));
}

} // namespace
} // namespace filedownloader
