/*
 * Drives the process-wide logger with sinks, filters and formatters of its own and checks which
 * sink receives which record. A record must pass a sink's mask and then its filter before the
 * sink's Write gets the text, formatted if a formatter was attached. The one Logger instance is
 * shared by the tests, so the fixture removes what was attached through it and then checks that
 * the level mask is back to zero. Several tests log or attach from inside a Write or from other
 * threads, to pin down the re-entry and locking rules.
 */
#include "gemkplatform/src/common/Log.h"
#include "gemkplatform/tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using gemk::log::Filter;
using gemk::log::Formatter;
using gemk::log::Level;
using gemk::log::Logger;
using gemk::log::Record;
using gemk::log::Sink;
using gemk::testing::CCollectingSink;

// Has each level bit set, so this mask can only hold back a record that carries no level bit.
constexpr uint32_t kEveryLevel = 0xFFFFFFFFu;

void WriteInfo(const std::string& text)
{
    GEMK_LOG(Level::Info).Message(text);
}

// Detaches whatever a test attached, so that each test leaves the logger as it found it.
class LoggerTest : public testing::Test {
protected:
    // Returns the sink so that the test can read what arrived. Without a filter the mask alone
    // decides, and without a formatter the sink gets the record's plain text.
    std::shared_ptr<CCollectingSink> Attach(uint32_t mask, std::shared_ptr<Filter> filter = {},
        std::shared_ptr<Formatter> formatter = {})
    {
        auto sink = std::make_shared<CCollectingSink>();
        EXPECT_TRUE(Logger::Instance().AddSink(sink, mask, std::move(filter), std::move(formatter)));
        m_attached.push_back(sink);
        return sink;
    }

    // Takes a sink the test made itself, such as one that acts inside its Write.
    void Attach(const std::shared_ptr<Sink>& sink, uint32_t mask)
    {
        EXPECT_TRUE(Logger::Instance().AddSink(sink, mask));
        m_attached.push_back(sink);
    }

    // The result of RemoveSink is ignored because a test may have removed its sink already. The
    // mask check then also catches a sink with levels that a test attached without the helpers and
    // left behind.
    void TearDown() override
    {
        for (const auto& sink : m_attached)
            Logger::Instance().RemoveSink(sink);
        EXPECT_EQ(Logger::GetLevelMask(), 0u);
    }

private:
    // Keeps the sinks alive until TearDown, when the test's own pointers are already gone.
    std::vector<std::shared_ptr<Sink>> m_attached;
};

class CCountingFormatter : public Formatter {
public:
    std::string Format(const Record& record) override
    {
        ++calls;
        // The brackets show in a sink's texts that the formatter was used.
        return "[" + record.GetText() + "]";
    }
    std::atomic<int> calls{0};
};

class CFunctionFilter : public Filter {
public:
    explicit CFunctionFilter(std::function<bool(const Record&)> accept) : m_accept(std::move(accept)) {}
    bool Accept(const Record& record) override { return m_accept(record); }

private:
    std::function<bool(const Record&)> m_accept;
};

// A sink that runs an action inside its Write, then keeps the record.
class CActingSink : public CCollectingSink {
public:
    explicit CActingSink(std::function<void(const Record&)> action) : m_action(std::move(action)) {}
    void Write(const Record& record, const std::string& text) override
    {
        // The record is kept before the action runs, so an action that logs finds the outer record
        // already stored. The base class has released its mutex by then, so the action does not
        // run under it.
        CCollectingSink::Write(record, text);
        m_action(record);
    }

private:
    std::function<void(const Record&)> m_action;
};

TEST_F(LoggerTest, MaskIsTheUnionOfTheSinksMasks)
{
    auto a = std::make_shared<CCollectingSink>();
    auto b = std::make_shared<CCollectingSink>();
    Attach(a, Level::Error | Level::Info);
    Attach(b, Level::Check);
    // Error and Info together are 0x0A and Check is 0x40, which makes 0x4A. Once the first sink is
    // gone, only 0x40 is left.
    EXPECT_EQ(Logger::GetLevelMask(), 0x4Au);
    EXPECT_TRUE(Logger::Instance().RemoveSink(a));
    EXPECT_EQ(Logger::GetLevelMask(), 0x40u);
    // Removing a sink that is no longer attached returns false and changes nothing in the mask.
    EXPECT_FALSE(Logger::Instance().RemoveSink(a));
    EXPECT_TRUE(Logger::Instance().RemoveSink(b));
    EXPECT_EQ(Logger::GetLevelMask(), 0u);
}

TEST_F(LoggerTest, RefusesAnEmptySinkAndASixtyFifthSink)
{
    EXPECT_FALSE(Logger::Instance().AddSink(nullptr, Level::Error));
    // Fills every place. Each Attach expects success, so the refusal below comes from the count
    // and not from an earlier failure.
    for (std::size_t i = 0; i < Logger::kMaxSinks; ++i)
        Attach(Level::Info);
    EXPECT_FALSE(Logger::Instance().AddSink(std::make_shared<CCollectingSink>(), Level::Info));
}

TEST_F(LoggerTest, DeliversByMaskToEachSink)
{
    // The two masks share no bit, so no record can reach both sinks.
    auto errors = Attach(Level::Error);
    auto infos = Attach(Level::Info | Level::Warning);
    GEMK_LOG(Level::Error).Message("e");
    GEMK_LOG(Level::Info).Message("i");
    GEMK_LOG(Level::Check).Message("c"); // no sink takes Check
    EXPECT_EQ(errors->Texts(), std::vector<std::string>{"e"});
    EXPECT_EQ(infos->Texts(), std::vector<std::string>{"i"});
}

TEST_F(LoggerTest, LevelZeroRecordReachesNoSink)
{
    std::atomic<int> filterCalls{0};
    auto sink = Attach(kEveryLevel, std::make_shared<CFunctionFilter>([&](const Record&) {
        ++filterCalls;
        return true;
    }));
    // A false condition gives the record level 0, which has no bit in common with even the full
    // mask. The mask is tested first, so the filter is not asked either.
    GEMK_LOG_ERROR_IF(false).Message("succeeded");
    EXPECT_TRUE(sink->Records().empty());
    EXPECT_EQ(filterCalls, 0);

    GEMK_LOG_ERROR_IF(true).Message("failed");
    ASSERT_EQ(sink->Records().size(), 1u);
    EXPECT_EQ(sink->Records()[0].level, static_cast<uint32_t>(Level::Error));
    EXPECT_EQ(sink->Records()[0].text, "failed");
}

TEST_F(LoggerTest, FilterDecidesAfterTheMask)
{
    // The filter can read the finished text, so delivery has to wait until the Message call on the
    // record is done.
    auto sink = Attach(Level::Info,
        std::make_shared<CFunctionFilter>([](const Record& record) { return record.GetText() != "drop"; }));
    WriteInfo("keep");
    WriteInfo("drop");
    EXPECT_EQ(sink->Texts(), std::vector<std::string>{"keep"});
}

TEST_F(LoggerTest, SharedFormatterFormatsOncePerRecord)
{
    auto formatter = std::make_shared<CCountingFormatter>();
    auto a = Attach(Level::Info, nullptr, formatter);
    auto b = Attach(Level::Info, nullptr, formatter);
    auto plain = Attach(Level::Info);
    WriteInfo("one");
    WriteInfo("two");
    // Two records for two sinks with the same formatter make two calls, not four: the text made
    // for one sink is reused for the other.
    EXPECT_EQ(formatter->calls, 2);
    EXPECT_EQ(a->Texts(), (std::vector<std::string>{"[one]", "[two]"}));
    EXPECT_EQ(b->Texts(), (std::vector<std::string>{"[one]", "[two]"}));
    EXPECT_EQ(plain->Texts(), (std::vector<std::string>{"one", "two"}));
}

TEST_F(LoggerTest, SinkThatLogsDoesNotGetItsOwnNestedRecord)
{
    auto logging = std::make_shared<CActingSink>([](const Record& record) {
        if (record.GetText() == "outer")
            WriteInfo("nested");
    });
    Attach(logging, Level::Info);
    auto other = Attach(Level::Info);
    WriteInfo("outer");
    EXPECT_EQ(logging->Texts(), std::vector<std::string>{"outer"});
    // The nested record is logged while the first sink is still inside its Write for "outer". The
    // second sink therefore gets "nested" first, and "outer" only when that Write has returned.
    EXPECT_EQ(other->Texts(), (std::vector<std::string>{"nested", "outer"}));
}

// The sink skipped for the outer record must still take the record that another sink
// writes from inside its Write: skipping leaves its re-entry flag alone.
struct SSkipCase {
    const char* name;
    // Must include Warning, the level of the nested record, or the sink would miss that one too.
    uint32_t mask;
    // When false, the filter turns down the record with the text "outer" and nothing else.
    bool acceptOuter;
};

class LoggerSkip : public LoggerTest, public testing::WithParamInterface<SSkipCase> {};

TEST_P(LoggerSkip, SkippedSinkStillTakesANestedRecord)
{
    const bool acceptOuter = GetParam().acceptOuter;
    // Attached before the logging sink, so that it has already been passed over for "outer" when
    // the nested record is written.
    auto skipped = Attach(GetParam().mask, std::make_shared<CFunctionFilter>([acceptOuter](const Record& r) {
        return acceptOuter || r.GetText() != "outer";
    }));
    auto logging = std::make_shared<CActingSink>([](const Record& record) {
        if (record.GetText() == "outer")
            GEMK_LOG(Level::Warning).Message("nested");
    });
    Attach(logging, Level::Error);
    GEMK_LOG(Level::Error).Message("outer");
    EXPECT_EQ(skipped->Texts(), std::vector<std::string>{"nested"});
}

// In the first case the mask lacks Error, so "outer" fails at the mask although the filter would
// take it. In the second the mask holds both levels and the filter refuses "outer". Both must end
// with "nested" alone.
INSTANTIATE_TEST_SUITE_P(Ways, LoggerSkip,
    testing::Values(SSkipCase{"ByMask", Level::Warning, true}, SSkipCase{"ByFilter", Level::Warning | Level::Error, false}),
    [](const testing::TestParamInfo<SSkipCase>& info) { return std::string(info.param.name); });

TEST_F(LoggerTest, AttachingFromInsideASinkIsRefused)
{
    std::atomic<int> refused{0};
    auto sink = std::make_shared<CActingSink>([&](const Record&) {
        // The delivery that called this Write is still running, so a call that waited for it to
        // end would hang this thread. Both calls have to return false at once.
        if (!Logger::Instance().AddSink(std::make_shared<CCollectingSink>(), Level::Info))
            ++refused;
        if (!Logger::Instance().RemoveSink(std::make_shared<CCollectingSink>()))
            ++refused;
    });
    Attach(sink, Level::Info);
    WriteInfo("x");
    EXPECT_EQ(refused, 2);
}

TEST_F(LoggerTest, NestedRecordDoesNotWaitForAWaitingWriter)
{
    std::thread attacher;
    auto late = std::make_shared<CCollectingSink>();
    auto logging = std::make_shared<CActingSink>([&](const Record& record) {
        // The record "after" reaches this sink too. Without this test it would start a second
        // thread that nobody joins, and destroying a joinable std::thread ends the program.
        if (record.GetText() != "outer")
            return;
        // The attacher blocks as a writer until this Write returns; the nested records
        // written meanwhile must not queue behind it.
        attacher = std::thread([&] { Logger::Instance().AddSink(late, Level::Info); });
        // Many rounds with a yield give the attacher time to reach its wait while nested records
        // are still being written.
        for (int i = 0; i < 2000; ++i) {
            WriteInfo("nested");
            std::this_thread::yield();
        }
    });
    Attach(logging, Level::Info);
    WriteInfo("outer");
    // The join has to come after the outer write: inside Write it would wait for a thread that
    // itself waits for that Write. It also makes sure that the late sink is attached before
    // "after" is logged.
    attacher.join();
    WriteInfo("after");
    EXPECT_EQ(late->Texts(), std::vector<std::string>{"after"});
    // This sink was attached without the fixture's helper, so it must be removed here or the mask
    // check in TearDown fails.
    Logger::Instance().RemoveSink(late);
}

TEST_F(LoggerTest, ConcurrentWritersWhileASinkComesAndGoes)
{
    constexpr int kWriters = 4;
    constexpr int kRecords = 2000;
    constexpr int kRounds = 200;
    auto steady = Attach(Level::Info);
    auto coming = std::make_shared<CCollectingSink>();

    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
        writers.emplace_back([w] {
            // Writer and index make each text unique, as in "w2-17", so a lost or doubled record
            // can be told from the counts.
            for (int i = 0; i < kRecords; ++i)
                WriteInfo("w" + std::to_string(w) + "-" + std::to_string(i));
        });
    }
    int markersSeen = 0;
    std::thread toggler([&] {
        for (int round = 0; round < kRounds; ++round) {
            Logger::Instance().AddSink(coming, Level::Info);
            WriteInfo("marker" + std::to_string(round)); // written while attached
            Logger::Instance().RemoveSink(coming);
        }
    });
    for (auto& writer : writers)
        writer.join();
    toggler.join();

    std::map<std::string, int> steadyCounts;
    for (const std::string& text : steady->Texts())
        ++steadyCounts[text];
    // 4 writers with 2000 records each and 200 markers make 8200 different texts.
    EXPECT_EQ(steadyCounts.size(), static_cast<std::size_t>(kWriters * kRecords + kRounds));
    for (const auto& [text, count] : steadyCounts)
        EXPECT_EQ(count, 1) << text;

    // How many writer records this sink gets depends on timing, so they are only checked for
    // duplicates and for having reached the steady sink too. The markers are exact, because the
    // thread that attaches the sink writes each one before it removes the sink again.
    std::set<std::string> comingTexts;
    for (const std::string& text : coming->Texts()) {
        EXPECT_TRUE(comingTexts.insert(text).second) << "twice: " << text;
        EXPECT_EQ(steadyCounts.count(text), 1u) << text;
        // A search from the end that may only match at position 0 is a plain prefix test.
        if (text.rfind("marker", 0) == 0)
            ++markersSeen;
    }
    EXPECT_EQ(markersSeen, kRounds);
}

} // namespace
