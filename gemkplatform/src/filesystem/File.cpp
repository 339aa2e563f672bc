/*
 * Reads, writes and measures one open file through an iostream laid over a file buffer. The
 * stream's error state links the calls: Read and Seek clear it, while a failed Write leaves it
 * set, and a position asked for in that state is -1. Write and GetSize build their results on such
 * positions.
 */
#include "gemkplatform/src/filesystem/File.h"

#include <algorithm>
#include <fstream>
#include <istream>
#include <limits>
#include <utility>

namespace gemk::filesystem {

namespace {

// Caps the count at the largest signed value, since a larger one would turn negative in the cast.
std::streamsize ToStreamSize(uint64_t count)
{
    return static_cast<std::streamsize>(
        std::min<uint64_t>(count, static_cast<uint64_t>(std::numeric_limits<std::streamsize>::max())));
}

} // namespace

std::string GetOpenModeText(int mode)
{
    static const std::pair<int, const char*> kNames[] = {
        {READ, "READ"}, {WRITE, "WRITE"}, {CREATE, "CREATE"}, {APPEND, "APPEND"}};
    std::string text;
    for (const auto& [flag, name] : kNames) {
        if ((mode & flag) == 0)
            continue;
        if (!text.empty())
            text += " | ";
        text += name;
    }
    return text;
}

// The stream takes its pointer from the member, not from the parameter already moved from. This
// relies on m_buffer being declared before m_stream.
File::File(std::unique_ptr<std::filebuf> buffer)
    : m_buffer(std::move(buffer)), m_stream(std::make_unique<std::iostream>(m_buffer.get()))
{
}

File::~File()
{
    if (m_buffer->is_open())
        m_stream->flush();
    // The stream points into the buffer, so it goes first; destroying the buffer afterwards closes
    // the file.
    m_stream.reset();
}

uint64_t File::Read(void* buffer, uint64_t count)
{
    m_stream->read(static_cast<char*>(buffer), ToStreamSize(count));
    const std::streamsize got = m_stream->gcount();
    // Asking for 10 bytes with 4 left returns 4 but sets the end and fail bits, which would block
    // the next call.
    if (!m_stream->good())
        m_stream->clear();
    return static_cast<uint64_t>(got);
}

int64_t File::Write(const void* buffer, uint64_t count)
{
    const std::streamoff before = m_stream->tellp();
    m_stream->write(static_cast<const char*>(buffer), ToStreamSize(count));
    // A write failing at position 100 gives -1 - 100 = -101, and one on an already failed stream
    // gives -1 - -1 = 0. Callers therefore compare the result with the count.
    const std::streamoff after = m_stream->tellp();
    return after - before;
}

bool File::Seek(int64_t offset, int origin)
{
    static const std::ios_base::seekdir kOrigins[] = {std::ios_base::beg, std::ios_base::cur, std::ios_base::end};
    if (origin < 0 || origin > 2)
        return false;
    m_stream->clear();
    m_stream->seekg(offset, kOrigins[origin]);
    const bool readMoved = !m_stream->fail();
    // Clears a failed read seek, so that the write seek below is judged on its own.
    m_stream->clear();
    // Reading and writing share one position: once it has moved, the write position is
    // set to the same place instead of being moved by the offset a second time.
    if (readMoved)
        m_stream->seekp(m_stream->tellg());
    else
        m_stream->seekp(offset, kOrigins[origin]);
    return readMoved || !m_stream->fail();
}

uint64_t File::GetSize()
{
    const std::streampos position = m_stream->tellg();
    if (position == std::streampos(-1))
        return 0;
    // The length is the position of the end, so the old position is saved first and put back
    // afterwards.
    m_stream->seekg(0, std::ios_base::end);
    const std::streamoff length = m_stream->tellg();
    m_stream->seekg(position);
    return length > 0 ? static_cast<uint64_t>(length) : 0;
}

void File::Flush()
{
    if (m_buffer->is_open())
        m_stream->flush();
}

void File::Close()
{
    if (!m_buffer->is_open())
        return;
    m_stream->flush();
    // A close that fails shows only in the stream's state, as nothing is returned.
    if (m_buffer->close() == nullptr)
        m_stream->setstate(std::ios_base::failbit);
}

} // namespace gemk::filesystem
