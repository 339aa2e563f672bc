/*
 * Reads the process's memory map as text and finds modules and single mappings in it without
 * allocating. ReadProcessMaps fills a caller's buffer; CollectModules and FindMapping then walk
 * that text line by line through ForEachMapping and ParseMapsLine. The paths they return are
 * pointers into the text with a length and no terminator, so the buffer must outlive the results.
 */
#include "platform/crash/ProcessMaps.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace platform::crash {

namespace {

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads a hexadecimal number at *at; false when there is no digit.
bool ReadHex(const char*& at, const char* end, uint64_t* value)
{
    // Comparing the end position with this start tells a missing number from a real 0.
    const char* const first = at;
    uint64_t result = 0;
    for (int digit; at < end && (digit = HexDigit(*at)) >= 0; ++at)
        result = (result << 4) | static_cast<uint64_t>(digit);
    *value = result;
    return at != first;
}

bool Expect(const char*& at, const char* end, char c)
{
    if (at >= end || *at != c)
        return false;
    ++at;
    return true;
}

void SkipSpaces(const char*& at, const char* end)
{
    while (at < end && *at == ' ')
        ++at;
}

void SkipField(const char*& at, const char* end)
{
    while (at < end && *at != ' ')
        ++at;
}

bool SamePath(const ModuleRange& module, const MapsEntry& entry)
{
    if (module.pathLength != entry.pathLength)
        return false;
    for (size_t i = 0; i < entry.pathLength; ++i) {
        if (module.path[i] != entry.path[i])
            return false;
    }
    return true;
}

// Calls visit(entry) for every mapping line; stops when it answers false.
template <typename Visit>
void ForEachMapping(const char* text, size_t length, Visit visit)
{
    const char* const end = text + length;
    for (const char* line = text; line < end;) {
        const char* lineEnd = line;
        while (lineEnd < end && *lineEnd != '\n')
            ++lineEnd;
        MapsEntry entry;
        // A line that cannot be parsed is passed over and the walk continues; the visitor's false
        // is what ends it early.
        if (ParseMapsLine(line, lineEnd, &entry) && !visit(entry))
            return;
        line = lineEnd + 1;
    }
}

} // namespace

// "start-end perms offset major:minor inode   path"
bool ParseMapsLine(const char* begin, const char* end, MapsEntry* entry)
{
    // For "7f00-7f80 r-xp 1000 08:01 42 /lib/x" the result is start 0x7f00, end 0x7f80, readable,
    // executable, offset 0x1000 and path "/lib/x". An anonymous mapping gives a path of length 0.
    const char* at = begin;
    uint64_t ignored = 0;
    if (!ReadHex(at, end, &entry->start) || !Expect(at, end, '-') || !ReadHex(at, end, &entry->end))
        return false;
    SkipSpaces(at, end);
    // Makes sure the permission letters exist before they are indexed.
    if (end - at < 4)
        return false;
    entry->readable = at[0] == 'r';
    entry->executable = at[2] == 'x';
    SkipField(at, end);
    SkipSpaces(at, end);
    if (!ReadHex(at, end, &entry->offset))
        return false;
    SkipSpaces(at, end);
    if (!ReadHex(at, end, &ignored) || !Expect(at, end, ':') || !ReadHex(at, end, &ignored))
        return false;
    SkipSpaces(at, end);
    SkipField(at, end); // inode
    SkipSpaces(at, end);
    // The path is the whole rest of the line, so spaces inside it are kept.
    entry->path = at;
    entry->pathLength = static_cast<size_t>(end - at);
    return entry->start < entry->end;
}

// Joins consecutive mappings of one file into a single module and keeps it if at least one of them
// is executable. A mapping without a file path or with another path closes the current module.
size_t CollectModules(const char* text, size_t length, ModuleRange* modules, size_t capacity)
{
    size_t count = 0;
    ModuleRange current;
    bool currentExecutable = false;
    bool inFile = false;
    const auto finish = [&] {
        if (inFile && currentExecutable && count < capacity)
            modules[count++] = current;
        inFile = false;
    };
    ForEachMapping(text, length, [&](const MapsEntry& entry) {
        const bool isFile = entry.pathLength > 0 && entry.path[0] == '/';
        if (inFile && isFile && SamePath(current, entry) && entry.start >= current.end) {
            current.end = entry.end;
            currentExecutable = currentExecutable || entry.executable;
            return true;
        }
        finish();
        if (isFile) {
            inFile = true;
            // Going back by the file offset gives the address where the file's start would lie:
            // start 0x401000 with offset 0x1000 gives 0x400000. When the offset exceeds the start,
            // the subtraction would wrap, so start itself is used.
            current.base = entry.start >= entry.offset ? entry.start - entry.offset : entry.start;
            current.end = entry.end;
            current.path = entry.path;
            current.pathLength = entry.pathLength;
            currentExecutable = entry.executable;
        }
        return count < capacity;
    });
    // The last module has no later mapping to close it. If it is already closed, inFile is false
    // and nothing is added twice.
    finish();
    return count;
}

bool FindMapping(const char* text, size_t length, uint64_t address, MapsEntry* entry)
{
    bool found = false;
    ForEachMapping(text, length, [&](const MapsEntry& candidate) {
        // The end address is exclusive, so an address equal to it belongs to the next mapping, if
        // any.
        if (address >= candidate.start && address < candidate.end) {
            *entry = candidate;
            found = true;
        }
        return !found;
    });
    return found;
}

size_t ReadProcessMaps(char* buffer, size_t capacity)
{
    const int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    size_t length = 0;
    // The kernel may deliver the text in pieces, so reading continues until the end, an error or a
    // full buffer.
    while (length < capacity) {
        const ssize_t got = read(fd, buffer + length, capacity - length);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        length += static_cast<size_t>(got);
    }
    const bool full = length == capacity;
    close(fd);
    // A full buffer may end inside a line, whose shortened path would look valid, so the text is
    // cut after the last newline.
    if (full) {
        while (length > 0 && buffer[length - 1] != '\n')
            --length;
    }
    return length;
}

} // namespace platform::crash
