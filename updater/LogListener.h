#pragma once

#include "updater/LogRecord.h"

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

namespace updater {

class SproutLogManager;

// Receives every record of the manager it is registered with, on the dispatch thread.
class ISproutLogListener {
public:
    virtual ~ISproutLogListener();
    virtual void OnRecord(const SproutLogRecord& record) = 0;

protected:
    // Leaves the manager's set; afterwards OnRecord is never called again. A listener
    // with state of its own calls it first thing in its destructor, before that state
    // goes. Idempotent.
    void Unregister();
    // The manager it is registered with, or null.
    SproutLogManager* Manager() const { return m_manager.load(); }

private:
    friend class SproutLogManager;
    std::atomic<SproutLogManager*> m_manager{nullptr};
};

// A listener that filters records by severity and level, renders the chosen fields
// into a line and hands the line to Write.
class SproutBaseLogListener : public ISproutLogListener {
public:
    // The room of the render buffer, its terminating zero included.
    static constexpr size_t kRenderBufferSize = 0x40000;

    SproutBaseLogListener();
    ~SproutBaseLogListener() override;

    void OnRecord(const SproutLogRecord& record) override;
    virtual void Write(const std::string& text) = 0;

    // Field codes: 0 display name, 1 location, 2 function, 3 source name, 4 level,
    // 5 severity name, 6 date, 7 time of day, 8 milliseconds, 9 message, 10 id.
    void SetFields(const std::vector<int>& fields) { m_fields = fields; }
    void SetMaxSeverity(int severity) { m_maxSeverity = severity; }
    void SetMaxLevel(int level) { m_maxLevel = level; }
    const std::vector<int>& Fields() const { return m_fields; }
    int MaxSeverity() const { return m_maxSeverity; }
    int MaxLevel() const { return m_maxLevel; }

    // Renders the record's fields and a line feed into out; false when the buffer ran
    // out (out then holds what fitted, cut at a character boundary).
    bool Render(const SproutLogRecord& record, std::string* out) const;

private:
    std::string m_buffer;
    std::vector<int> m_fields;
    int m_maxSeverity = kSeverityInfo;
    int m_maxLevel = 10000;
};

} // namespace updater
