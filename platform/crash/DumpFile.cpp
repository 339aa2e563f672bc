/*
 * Turns a UTC time into a calendar date and creates a dump file whose name carries that date. The
 * CivilTime made by ToCivilTime goes to CreateDumpFile, which has FormatDumpPath build one
 * candidate name per attempt until open() accepts one. The work uses integer arithmetic and the
 * caller's path buffer, with no allocation and no time zone lookup, which is why the offset from
 * UTC is a parameter.
 */
#include "platform/crash/DumpFile.h"

#include <fcntl.h>

#include <cerrno>

namespace platform::crash {

namespace {

constexpr int kMaxAttempts = 1000;

// Appends characters while they fit, keeping room for the terminator.
class CPathBuilder {
public:
    CPathBuilder(char* path, size_t capacity) : m_path(path), m_capacity(capacity) {}

    void Text(const char* text)
    {
        while (*text != '\0')
            Char(*text++);
    }
    // m_length keeps counting when a character no longer fits, so Finish can tell that text was
    // lost. With capacity 8, seven characters and the terminator fit; an eighth character makes
    // Finish empty the path and return false.
    void Char(char c)
    {
        if (m_length + 1 < m_capacity)
            m_path[m_length] = c;
        ++m_length;
    }
    // At least digits digits, zero-padded.
    void Number(int value, int digits)
    {
        char reversed[12];
        int count = 0;
        // Negating as unsigned also covers the smallest int, whose magnitude 2147483648 does not
        // fit an int.
        unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
        do {
            reversed[count++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        if (value < 0)
            Char('-');
        for (int pad = count; pad < digits; ++pad)
            Char('0');
        while (count > 0)
            Char(reversed[--count]);
    }
    bool Finish()
    {
        const bool fits = m_length < m_capacity;
        if (m_capacity > 0)
            m_path[fits ? m_length : 0] = '\0';
        return fits;
    }

private:
    char* m_path;
    size_t m_capacity;
    size_t m_length = 0;
};

// Rounds down for a positive divisor, where C++ division rounds toward zero: -3600 / 86400 gives
// -1 here, not 0.
int64_t FloorDivide(int64_t value, int64_t divisor)
{
    return value / divisor - (value % divisor < 0 ? 1 : 0);
}

} // namespace

CivilTime ToCivilTime(int64_t seconds, int64_t offsetSeconds)
{
    // Rounding down keeps secondOfDay in 0..86399 before 1970 too. For seconds 0 and offset -3600,
    // days is -1 and secondOfDay 82800, which gives 1969-12-31 23:00.
    const int64_t local = seconds + offsetSeconds;
    const int64_t days = FloorDivide(local, 86400);
    const int64_t secondOfDay = local - days * 86400;

    // Days since 1970-01-01 to a proleptic Gregorian date, in 400-year eras from March 1.
    const int64_t shifted = days + 719468;
    const int64_t era = FloorDivide(shifted, 146097);
    const int64_t dayOfEra = shifted - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t monthIndex = (5 * dayOfYear + 2) / 153; // 0 = March
    const int64_t day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    const int64_t month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    const int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);

    CivilTime time{};
    time.year = static_cast<int>(year);
    time.month = static_cast<int>(month);
    time.day = static_cast<int>(day);
    time.hour = static_cast<int>(secondOfDay / 3600);
    time.minute = static_cast<int>(secondOfDay / 60 % 60);
    return time;
}

bool FormatDumpPath(char* path, size_t capacity, const char* folder, const CivilTime& time, int attempt)
{
    CPathBuilder builder(path, capacity);
    size_t folderLength = 0;
    while (folder[folderLength] != '\0')
        ++folderLength;
    if (folderLength == 0) { // never the root folder by accident
        builder.Finish();
        return false;
    }
    builder.Text(folder);
    if (folder[folderLength - 1] != '/')
        builder.Char('/');
    builder.Text("crashdump-");
    builder.Number(time.year, 1);
    builder.Char('-');
    builder.Number(time.month, 2);
    builder.Char('-');
    builder.Number(time.day, 2);
    builder.Char('-');
    builder.Number(time.hour, 2);
    builder.Char('-');
    builder.Number(time.minute, 2);
    if (attempt > 1) {
        builder.Char('-');
        builder.Number(attempt, 1);
    }
    builder.Text(".dmp");
    return builder.Finish();
}

int CreateDumpFile(const char* folder, const CivilTime& time, char* path, size_t capacity)
{
    // The loop header has no increment because a taken name moves on to the next attempt, while an
    // interrupted open() retries the same name. Other errors end the loop at once.
    for (int attempt = 1; attempt <= kMaxAttempts;) {
        if (!FormatDumpPath(path, capacity, folder, time, attempt))
            return -1;
        const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0)
            return fd;
        if (errno == EEXIST)
            ++attempt;
        else if (errno != EINTR)
            break;
    }
    if (capacity > 0)
        path[0] = '\0';
    return -1;
}

} // namespace platform::crash
