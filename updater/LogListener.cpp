/*
 * Turns log records into lines of text for a derived class to write. OnRecord drops records beyond
 * the severity or level limit, Render joins the chosen fields into a buffer that is reused for
 * each record, and Write receives the result. Because of that shared buffer OnRecord must not run
 * twice at once; the manager calls it under its listener lock.
 */
#include "updater/LogListener.h"

#include "updater/LogManager.h"

#include <cstdio>
#include <ctime>

namespace updater {

namespace {

const char* SeverityName(int severity)
{
    switch (severity) {
    case kSeverityCrit: return "CRIT";
    case kSeverityErr: return "ERR";
    case kSeverityWarn: return "WARN";
    case kSeverityInfo: return "INFO";
    case kSeverityDebug: return "DEBUG";
    default: return "UNKNOWN";
    }
}

std::string LocalTime(int64_t time, const char* format)
{
    const time_t seconds = static_cast<time_t>(time);
    tm local{};
    if (localtime_r(&seconds, &local) == nullptr)
        return " ";
    char text[64];
    const size_t length = std::strftime(text, sizeof(text), format, &local);
    return std::string(text, length);
}

// One field's text, its leading space included; empty for an unknown code.
std::string FieldPiece(const SproutLogRecord& record, int field)
{
    switch (field) {
    case 0: return " " + record.sourceDisplayName;
    case 1: return " " + record.location;
    case 2: return " " + record.function;
    case 3: return " " + record.sourceName;
    case 4: return " lvl=" + std::to_string(record.level);
    case 5: return std::string(" ") + SeverityName(record.severity);
    case 6: return LocalTime(record.time, " %Y-%m-%d");
    case 7: return LocalTime(record.time, " %H:%M:%S");
    // This is the millisecond part of the process's running time, not of the time of day, and has
    // no leading zeros: 12007 ticks give " ms:7".
    case 8: return " ms:" + std::to_string(record.ticks % 1000);
    case 9: return " " + record.message;
    case 10: return " ID=" + std::to_string(record.id);
    default: return std::string();
    }
}

bool IsContinuationByte(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0u) == 0x80u;
}

// Appends piece when it fits in the room left (a terminating zero needs one byte);
// otherwise appends what fits without splitting a UTF-8 sequence and returns false.
bool AppendBounded(std::string* out, const std::string& piece, size_t capacity)
{
    // Callers keep out shorter than capacity, so room is at least 1. With capacity 10 and 6 bytes
    // in out, room is 4: a 3-byte piece fits, a 4-byte one is cut to 3.
    const size_t room = capacity - out->size();
    if (piece.size() < room) {
        out->append(piece);
        return true;
    }
    size_t cut = room - 1;
    // piece[cut] is the first byte left out; if it continues a character, the cut moves back to
    // where that character starts.
    while (cut > 0 && IsContinuationByte(piece[cut]))
        --cut;
    out->append(piece, 0, cut);
    return false;
}

} // namespace

ISproutLogListener::~ISproutLogListener()
{
    Unregister();
}

void ISproutLogListener::Unregister()
{
    SproutLogManager* manager = m_manager.load();
    if (manager != nullptr)
        manager->RemoveListener(this);
}

// The default fields give a line such as " ID=7 lvl=2 General text main.cpp(12)".
SproutBaseLogListener::SproutBaseLogListener() : m_fields{10, 4, 0, 9, 1}
{
    m_buffer.reserve(kRenderBufferSize);
}

SproutBaseLogListener::~SproutBaseLogListener()
{
    // The base destructor would do this too late: m_buffer and m_fields are gone by then, while
    // the dispatch thread could still be in OnRecord.
    Unregister();
}

void SproutBaseLogListener::OnRecord(const SproutLogRecord& record)
{
    if (record.level > m_maxLevel || record.severity > m_maxSeverity)
        return;
    // A record that was cut short is still written, but without the line feed that Render adds at
    // the end.
    if (!Render(record, &m_buffer)) {
        std::fputs(" WARNING on render message ", stdout);
        std::fflush(stdout);
    }
    Write(m_buffer);
}

bool SproutBaseLogListener::Render(const SproutLogRecord& record, std::string* out) const
{
    out->clear();
    for (int field : m_fields) {
        if (!AppendBounded(out, FieldPiece(record, field), kRenderBufferSize))
            return false;
    }
    return AppendBounded(out, "\n", kRenderBufferSize);
}

} // namespace updater
