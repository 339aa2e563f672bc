/*
 * Checks where debug text goes: to standard error by default, byte for byte and with whole lines
 * under concurrent writers, or to an output object set in its place. The capture class puts a pipe
 * on descriptor 2 while a thread reads the other end. Take restores the descriptor before it joins
 * that thread and returns the text. Both the descriptor and the set output belong to the whole
 * process, so each test puts back what it replaced.
 */
#include "platform/os/DebugOutput.h"

#include "platform/os/tests/FixtureProgram.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace platform::os {
namespace {

// Standard error on a pipe for one scope, read by a thread of its own as it comes.
class CCapturedStandardError {
public:
    CCapturedStandardError()
    {
        int pipe[2];
        EXPECT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
        m_saved = ::dup(STDERR_FILENO);
        ::dup2(pipe[1], STDERR_FILENO);
        ::close(pipe[1]);
        m_read = pipe[0];
        // Reading has to run alongside the writers: a pipe holds a limited amount, and the
        // threaded test sends 160 lines of 8193 bytes, which would block them if nobody read.
        m_reader = std::thread([this] { m_text = test::ReadFrom(m_read, true); });
    }
    // After an explicit Take, m_saved and m_read are -1 and the thread is joined, so this second
    // call has nothing left to undo.
    ~CCapturedStandardError() { Take(); }
    CCapturedStandardError(const CCapturedStandardError&) = delete;
    CCapturedStandardError& operator=(const CCapturedStandardError&) = delete;

    // Everything written up to now; standard error is back from here on.
    std::string Take()
    {
        // Restoring first drops the last write end of the pipe, which gives the reader its end of
        // file. The join must then come before m_text is read, since the reader thread fills it.
        Restore();
        if (m_reader.joinable())
            m_reader.join();
        if (m_read >= 0)
            ::close(m_read);
        m_read = -1;
        return m_text;
    }

private:
    void Restore()
    {
        if (m_saved < 0)
            return;
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        m_saved = -1;
    }

    int m_saved = -1;
    int m_read = -1;
    std::string m_text;
    std::thread m_reader;
};

TEST(DebugOutput, GoesToStandardErrorAsItStands)
{
    CCapturedStandardError captured;
    const std::string line = "SceneType 1 \xc3\xa9t\xc3\xa9\n";
    WriteDebugOutput(line.data(), line.size());
    // An empty text must add nothing to the captured output.
    WriteDebugOutput("", 0);
    EXPECT_EQ(captured.Take(), line);
}

// Several threads writing long lines at once: each line arrives whole.
TEST(DebugOutput, LinesOfSeveralThreadsNeverInterleave)
{
    CCapturedStandardError captured;
    constexpr int kThreads = 8;
    constexpr int kLines = 20;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            // Longer than the system writes to a pipe in one piece.
            const std::string line = std::string(8192, static_cast<char>('a' + t)) + "\n";
            for (int i = 0; i < kLines; ++i)
                WriteDebugOutput(line.data(), line.size());
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    std::istringstream lines(captured.Take());
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count) {
        ASSERT_EQ(line.size(), 8192u);
        // Each thread writes a letter of its own, so a set of one character shows that the line
        // came from a single thread.
        EXPECT_EQ(std::set<char>(line.begin(), line.end()).size(), 1u) << "line " << count << " is mixed";
    }
    // 8 threads with 20 lines each make 160, so no line was lost or split.
    EXPECT_EQ(count, kThreads * kLines);
}

class CRecordingOutput : public IDebugOutput {
public:
    void Write(const char* text, size_t length) override { writes.emplace_back(text, length); }
    std::vector<std::string> writes;
};

TEST(DebugOutput, ASetOutputTakesEveryTextInOneCallUntilReplaced)
{
    CRecordingOutput recording;
    IDebugOutput* previous = SetDebugOutput(&recording);
    EXPECT_EQ(previous, nullptr);
    CCapturedStandardError captured;
    WriteDebugOutput("one\n", 4);
    WriteDebugOutput("two\n", 4);
    // The recorder is taken out again before it goes out of scope, and the swap hands it back as
    // the previous output.
    EXPECT_EQ(SetDebugOutput(previous), &recording);
    WriteDebugOutput("three\n", 6);
    // Two separate entries instead of one joined text show that each call arrived on its own.
    EXPECT_EQ(recording.writes, (std::vector<std::string>{"one\n", "two\n"}));
    EXPECT_EQ(captured.Take(), "three\n");
}

} // namespace
} // namespace platform::os
