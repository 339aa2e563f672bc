/*
 * Turns the parts of one log call into a record's text and parameters. Parameter values are
 * printed to strings at once, while message text and items go into a string stream that the record
 * owns through a pointer. Message and << share the flag m_separate, which decides whether the next
 * item gets a blank before it. A move takes the stream pointer along, and its absence is how a
 * moved-from record knows to ignore text.
 */
#include "gemkplatform/src/common/LogRecord.h"

#include "platform/os/WallClock.h"

#include <sstream>
#include <utility>

namespace gemk::log {

namespace {

template <class T>
std::string Printed(const T& value)
{
    std::ostringstream stream;
    stream << value;
    return stream.str();
}

} // namespace

Param::Param(const char* name, const char* value)
    : m_name(name), m_value(value != nullptr ? value : "")
{
}

Param::Param(const char* name, const std::string& value) : m_name(name), m_value(value) {}
Param::Param(const char* name, int32_t value) : m_name(name), m_value(Printed(value)) {}
Param::Param(const char* name, uint32_t value) : m_name(name), m_value(Printed(value)) {}
Param::Param(const char* name, int64_t value) : m_name(name), m_value(Printed(value)) {}
Param::Param(const char* name, uint64_t value) : m_name(name), m_value(Printed(value)) {}
Param::Param(const char* name, bool value) : m_name(name), m_value(value ? "1" : "0") {}
Param::Param(const char* name, const void* address) : m_name(name), m_value(Printed(address)) {}

Record::Record(uint32_t level, const char* function, const char* file, int32_t line)
    : m_function(function)
    , m_file(file)
    , m_line(line)
    , m_time(platform::os::WallClockTicks())
    , m_level(level)
    , m_stream(std::make_unique<std::ostringstream>())
{
}

Record::Record(uint32_t level, const Site& site) : Record(level, site.function, site.file, site.line) {}

Record::~Record() = default;

Record::Record(Record&& other) noexcept
    : m_function(other.m_function)
    , m_file(other.m_file)
    , m_line(other.m_line)
    , m_time(other.m_time)
    , m_level(other.m_level)
    , m_stream(std::move(other.m_stream))
    , m_params(std::move(other.m_params))
    , m_text(std::move(other.m_text))
    , m_separate(std::exchange(other.m_separate, false))
{
    other.m_params.clear();
    // The standard leaves a moved-from string valid but with unspecified contents, so this clear
    // is what makes GetText on the old record give an empty text.
    other.m_text.clear();
}

Record& Record::operator=(Record&& other) noexcept
{
    // Self-assignment must skip the body, since the clears at its end would wipe the record's own
    // parameters and text.
    if (this != &other) {
        m_function = other.m_function;
        m_file = other.m_file;
        m_line = other.m_line;
        m_time = other.m_time;
        m_level = other.m_level;
        m_stream = std::move(other.m_stream);
        m_params = std::move(other.m_params);
        m_text = std::move(other.m_text);
        m_separate = std::exchange(other.m_separate, false);
        other.m_params.clear();
        other.m_text.clear();
    }
    return *this;
}

template <class T>
Record& Record::AppendText(const T& text)
{
    if (!m_stream)
        return *this;
    *m_stream << text;
    // Items after a non-empty start are set apart by a blank.
    if (m_stream->good() && m_stream->tellp() > 0)
        m_separate = true;
    return *this;
}

// Only items add blanks: Message("Sizes:") << 3 << 5 gives "Sizes: 3 5", and a first item on an
// empty record starts without one. An empty item still takes its blank.
template <class T>
Record& Record::AppendItem(const T& item)
{
    if (!m_stream)
        return *this;
    if (m_separate)
        *m_stream << ' ';
    else
        m_separate = true;
    *m_stream << item;
    return *this;
}

Record& Record::Message(const char* text)
{
    // Streaming a null char pointer is undefined, so null becomes an empty text.
    return text != nullptr ? AppendText(text) : AppendText("");
}

Record& Record::Message(const std::string& text)
{
    return AppendText(text);
}

Record& Record::operator<<(const char* item)
{
    return item != nullptr ? AppendItem(item) : AppendItem("");
}

Record& Record::operator<<(const std::string& item) { return AppendItem(item); }
Record& Record::operator<<(int32_t item) { return AppendItem(item); }
Record& Record::operator<<(uint32_t item) { return AppendItem(item); }
Record& Record::operator<<(int64_t item) { return AppendItem(item); }
Record& Record::operator<<(uint64_t item) { return AppendItem(item); }

Record& Record::AddParam(Param&& param)
{
    m_params.push_back(std::move(param));
    return *this;
}

const std::string& Record::GetText() const
{
    // An empty m_text means not built yet. Once a non-empty text has been kept, later appends
    // still reach the stream but no longer show here.
    if (m_text.empty() && m_stream)
        m_text = m_stream->str();
    return m_text;
}

} // namespace gemk::log
