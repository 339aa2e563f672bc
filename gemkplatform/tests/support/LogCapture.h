/*
 * Lets tests look at what the logger delivers. The collecting sink copies each record into a plain
 * struct under a mutex, and the capture attaches such a sink when it is made and removes it when
 * it goes.
 */
#pragma once

#include "gemkplatform/src/common/Logger.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace gemk::testing {

// What a sink saw of one record.
struct SCapturedRecord {
    uint32_t level = 0;
    // The text handed to Write, which is the formatter's output if the sink has one.
    std::string text;
    std::string function;
    std::string file;
    int32_t line = 0;
    int64_t time = 0;
    std::vector<std::pair<std::string, std::string>> params;
};

// A sink that keeps every record it gets; safe to write from several threads.
class CCollectingSink : public log::Sink {
public:
    void Write(const log::Record& record, const std::string& text) override
    {
        // The copy is built before the lock is taken, so writers hold the mutex only for the push.
        SCapturedRecord captured{record.GetLevel(), text, record.GetFunction(), record.GetFile(),
            record.GetLine(), record.GetTime(), {}};
        for (const log::Param& param : record.GetParams())
            captured.params.emplace_back(param.GetName(), param.GetValue());
        std::lock_guard<std::mutex> lock(m_mutex);
        m_records.push_back(std::move(captured));
    }

    std::vector<SCapturedRecord> Records() const
    {
        // Returns a copy, so the caller can walk through it while other threads still write.
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_records;
    }

    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        // Records takes the lock itself; holding it here as well would deadlock, because the mutex
        // is not recursive.
        for (const SCapturedRecord& record : Records())
            texts.push_back(record.text);
        return texts;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<SCapturedRecord> m_records;
};

// Attaches a collecting sink for `mask` for its own lifetime.
class CLogCapture {
public:
    explicit CLogCapture(uint32_t mask) : m_sink(std::make_shared<CCollectingSink>())
    {
        log::Logger::Instance().AddSink(m_sink, mask);
    }
    ~CLogCapture() { log::Logger::Instance().RemoveSink(m_sink); }
    // A copy would remove the shared sink when destroyed, while the original still captures.
    CLogCapture(const CLogCapture&) = delete;
    CLogCapture& operator=(const CLogCapture&) = delete;

    std::vector<SCapturedRecord> Records() const { return m_sink->Records(); }
    std::vector<std::string> Texts() const { return m_sink->Texts(); }

private:
    std::shared_ptr<CCollectingSink> m_sink;
};

} // namespace gemk::testing
