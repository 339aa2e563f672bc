#pragma once

// What the fuzz targets share: the input as a data block, copies at the alignment and
// with the terminator a parser expects, and a private file for parsers that read paths.
#include "engine/fs/DataBlock.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace zj::fuzz {

// A view of the input that the parser must not free.
inline zj::fs::CDataBlock BlockOf(const uint8_t* data, size_t size)
{
    return zj::fs::CDataBlock{data, static_cast<uint32_t>(size), zj::fs::kBlockNotOwned};
}

// Reads every byte of a view a parser handed out, so that one reaching past the input
// is caught by the address checks.
inline void Touch(const void* bytes, size_t size)
{
    volatile unsigned sum = 0;
    for (size_t i = 0; i < size; ++i)
        sum = sum + static_cast<const unsigned char*>(bytes)[i];
}

// A copy of the input in a buffer aligned for any record, with one zero byte after it.
class CAlignedCopy {
public:
    CAlignedCopy(const uint8_t* data, size_t size)
        : m_words(new uint64_t[size / sizeof(uint64_t) + 1]()), m_size(size)
    {
        if (size != 0)
            __builtin_memcpy(m_words.get(), data, size);
    }
    const uint8_t* Data() const { return reinterpret_cast<const uint8_t*>(m_words.get()); }
    size_t Size() const { return m_size; }

private:
    std::unique_ptr<uint64_t[]> m_words;
    size_t m_size;
};

// A command line from the input: its arguments separated by NUL bytes (at most 16),
// after the program's name; the texts stay alive while the result is used.
class CArguments {
public:
    CArguments(const char* program, const uint8_t* data, size_t size)
    {
        const std::string text(reinterpret_cast<const char*>(data), size);
        for (size_t at = 0; at <= text.size() && m_words.size() < 16;) {
            size_t end = text.find('\0', at);
            if (end == std::string::npos)
                end = text.size();
            m_words.push_back(text.substr(at, end - at));
            at = end + 1;
        }
        m_argv.push_back(program);
        for (const std::string& word : m_words)
            m_argv.push_back(word.c_str());
    }
    CArguments(const CArguments&) = delete;
    CArguments& operator=(const CArguments&) = delete;

    int Count() const { return static_cast<int>(m_argv.size()); }
    const char* const* Values() const { return m_argv.data(); }
    // The arguments after the program's name; there is always one.
    const std::vector<std::string>& Words() const { return m_words; }

private:
    std::vector<std::string> m_words;
    std::vector<const char*> m_argv;
};

// A file of this process's own, rewritten with each input, removed at exit.
class CInputFile {
public:
    explicit CInputFile(const char* suffix)
    {
        const char* folder = std::getenv("TMPDIR");
        m_path = std::string(folder != nullptr && *folder != 0 ? folder : "/tmp") + "/zj_fuzz_XXXXXX" + suffix;
        const int fd = ::mkstemps(m_path.data(), static_cast<int>(std::char_traits<char>::length(suffix)));
        if (fd < 0)
            std::abort();
        ::close(fd);
    }
    ~CInputFile() { ::unlink(m_path.c_str()); }
    CInputFile(const CInputFile&) = delete;
    CInputFile& operator=(const CInputFile&) = delete;

    const std::string& Write(const uint8_t* data, size_t size) const
    {
        std::FILE* file = std::fopen(m_path.c_str(), "wb");
        if (file == nullptr || (size != 0 && std::fwrite(data, 1, size, file) != size) || std::fclose(file) != 0)
            std::abort();
        return m_path;
    }

private:
    std::string m_path;
};

} // namespace zj::fuzz
