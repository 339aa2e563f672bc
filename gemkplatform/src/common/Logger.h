#pragma once

#include "gemkplatform/src/common/LogRecord.h"
#include "gemkplatform/src/common/SinkLock.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace gemk::log {

// Receives the records of the levels it was attached for, possibly from several threads
// at once.
class Sink {
public:
    virtual ~Sink() = default;
    virtual void Write(const Record& record, const std::string& text) = 0;
};

class Filter {
public:
    virtual ~Filter() = default;
    virtual bool Accept(const Record& record) = 0;
};

class Formatter {
public:
    virtual ~Formatter() = default;
    virtual std::string Format(const Record& record) = 0;
};

// The process-wide logger of the platform libraries. Its level mask is the union of the
// attached sinks' masks; call sites test it before they build anything.
class Logger {
public:
    static constexpr std::size_t kMaxSinks = 64;

    static Logger& Instance();

    // One relaxed read of the mask word; the test every call site makes first.
    static bool IsEnabled(uint32_t level) noexcept
    {
        return (s_levelMask.load(std::memory_order_relaxed) & level) != 0;
    }
    static uint32_t GetLevelMask() noexcept { return s_levelMask.load(std::memory_order_relaxed); }

    // Delivers the record to every sink whose mask and filter take it, formatting it at
    // most once per formatter. A sink that logs from inside its own Write does not get
    // the nested record.
    void Write(Record record);

    // False when the sink is empty, 64 sinks are attached already, or the call comes from
    // inside a sink's Write on this thread.
    bool AddSink(std::shared_ptr<Sink> sink, uint32_t mask, std::shared_ptr<Filter> filter = {},
        std::shared_ptr<Formatter> formatter = {});
    // Detaches every entry of the sink; false when it was not attached (or from inside a
    // sink's Write on this thread).
    bool RemoveSink(const std::shared_ptr<Sink>& sink);

    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

private:
    struct SSinkEntry {
        uint32_t mask;
        std::shared_ptr<Filter> filter;
        std::shared_ptr<Formatter> formatter;
        std::shared_ptr<Sink> sink;
    };

    Logger() = default;
    ~Logger();

    void Deliver(const Record& record, uint8_t* reentry);
    void UpdateMask();

    // Constant-initialised, so reading it needs no guard and works before and after the
    // logger's own life.
    static inline std::atomic<uint32_t> s_levelMask{0};

    // Declared before the lock so that the lock is destroyed first.
    std::vector<SSinkEntry> m_sinks;
    CSinkLock m_lock;
};

} // namespace gemk::log
