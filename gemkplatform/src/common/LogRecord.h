#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace gemk::log {

// One bit per level; a mask is any union of them. A record may also carry 0, which no
// sink takes.
enum Level : uint32_t {
    Error = 2,
    Warning = 4,
    Info = 8,
    Check = 0x40,
};

// Where a record is written: the compiler's full function signature, the source file
// and the line. Built with parentheses so that it passes through macros as one argument.
struct Site {
    Site(const char* function, const char* file, int32_t line)
        : function(function), file(file), line(line)
    {
    }
    const char* function;
    const char* file;
    int32_t line;
};

// A named value of a record; the value is printed when the parameter is made. The name
// is the call site's literal and is not owned.
class Param {
public:
    Param(const char* name, const char* value);
    Param(const char* name, const std::string& value);
    Param(const char* name, int32_t value);
    Param(const char* name, uint32_t value);
    Param(const char* name, int64_t value);
    Param(const char* name, uint64_t value);
    Param(const char* name, bool value);
    Param(const char* name, const void* address);

    Param(Param&&) noexcept = default;
    Param& operator=(Param&&) noexcept = default;
    Param(const Param&) = delete;
    Param& operator=(const Param&) = delete;

    const char* GetName() const { return m_name; }
    const std::string& GetValue() const { return m_value; }

private:
    const char* m_name;
    std::string m_value;
};

// One log record. Items written with << are separated by one blank; Message appends
// text as it is. The text is built from the stream when it is first asked for.
// Records are moved, never copied; a moved-from record is empty and ignores appends.
class Record {
public:
    Record(uint32_t level, const char* function, const char* file, int32_t line);
    Record(uint32_t level, const Site& site);
    ~Record();

    Record(Record&& other) noexcept;
    Record& operator=(Record&& other) noexcept;
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;

    Record& Message(const char* text);
    Record& Message(const std::string& text);

    Record& operator<<(const char* item);
    Record& operator<<(const std::string& item);
    Record& operator<<(int32_t item);
    Record& operator<<(uint32_t item);
    Record& operator<<(int64_t item);
    Record& operator<<(uint64_t item);
    // Booleans and addresses are parameters only.
    Record& operator<<(bool item) = delete;
    Record& operator<<(const void* item) = delete;

    Record& AddParam(Param&& param);

    uint32_t GetLevel() const { return m_level; }
    const char* GetFunction() const { return m_function; }
    const char* GetFile() const { return m_file; }
    int32_t GetLine() const { return m_line; }
    // 100-nanosecond ticks since 1970-01-01 00:00:00 UTC, taken when the record started.
    int64_t GetTime() const { return m_time; }
    const std::vector<Param>& GetParams() const { return m_params; }
    // The stream's contents, kept from the first call on.
    const std::string& GetText() const;

private:
    template <class T>
    Record& AppendText(const T& text);
    template <class T>
    Record& AppendItem(const T& item);

    const char* m_function;
    const char* m_file;
    int32_t m_line;
    int64_t m_time;
    uint32_t m_level;
    std::unique_ptr<std::ostringstream> m_stream;
    std::vector<Param> m_params;
    mutable std::string m_text;
    bool m_separate = false;
};

} // namespace gemk::log
