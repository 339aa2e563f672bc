/*
 * Builds gzip members and repeatable pseudo-random bytes as test input. A CDeflater holds one zlib
 * stream, and each Feed appends what the stream yields to the same output string. The member is
 * complete only after a Feed with Z_FINISH, so Output is read last.
 */
#include "netlib/tests/support/GzipFixtures.h"

#include <zlib.h>

#include <random>
#include <stdexcept>
#include <vector>

namespace netlib::testing {

namespace {

// To zlib, 31 is 15 + 16: the largest window, plus a gzip header and trailer instead of the zlib
// ones.
constexpr int kGzipWindowBits = 31;

class CDeflater {
public:
    explicit CDeflater(int level)
    {
        if (deflateInit2(&m_Stream, level, Z_DEFLATED, kGzipWindowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::runtime_error("deflateInit2");
    }
    ~CDeflater() { deflateEnd(&m_Stream); }

    void Feed(const std::string& piece, int flush)
    {
        m_Stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
        m_Stream.avail_in = static_cast<uInt>(piece.size());
        int result = Z_OK;
        // A full buffer may mean more output is pending, and Z_FINISH must be repeated until zlib
        // reports the stream's end.
        do {
            unsigned char buffer[16384];
            m_Stream.next_out = buffer;
            m_Stream.avail_out = sizeof(buffer);
            result = deflate(&m_Stream, flush);
            m_Output.append(reinterpret_cast<char*>(buffer), sizeof(buffer) - m_Stream.avail_out);
        } while (m_Stream.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
    }

    const std::string& Output() const { return m_Output; }

private:
    z_stream m_Stream{};
    std::string m_Output;
};

} // namespace

std::string Gzip(const std::string& payload)
{
    CDeflater deflater(9);
    deflater.Feed(payload, Z_FINISH);
    return deflater.Output();
}

std::string GzipZeros(size_t size)
{
    CDeflater deflater(9);
    const std::string piece(1 << 20, '\0');
    // For 2.5 MiB this feeds two full pieces and a 512 KiB tail; for 0 the loop is skipped and the
    // member is empty.
    for (size_t done = 0; done < size; done += piece.size())
        deflater.Feed(size - done < piece.size() ? piece.substr(0, size - done) : piece, Z_NO_FLUSH);
    deflater.Feed("", Z_FINISH);
    return deflater.Output();
}

std::string RandomBytes(size_t size, unsigned seed)
{
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(generator() & 0xFF);
    return bytes;
}

} // namespace netlib::testing
