#include "platform/os/MappedFile.h"

#include "platform/os/File.h"

#include <cerrno>
#include <sys/mman.h>
#include <sys/stat.h>

namespace platform::os {

namespace {

// The size of the regular file behind fd; 0 with errno set when it cannot be mapped.
uint64_t MappableSize(int fd)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return 0;
    // An empty mapping does not exist; a non-regular file has no size to map.
    if (!S_ISREG(info.st_mode) || info.st_size <= 0) {
        errno = EINVAL;
        return 0;
    }
    return static_cast<uint64_t>(info.st_size);
}

} // namespace

CMappedFile::~CMappedFile()
{
    Close();
}

CMappedFile::CMappedFile(CMappedFile&& other) noexcept : m_data(other.m_data), m_size(other.m_size)
{
    other.m_data = nullptr;
    other.m_size = 0;
}

CMappedFile& CMappedFile::operator=(CMappedFile&& other) noexcept
{
    if (this != &other) {
        Close();
        m_data = other.m_data;
        m_size = other.m_size;
        other.m_data = nullptr;
        other.m_size = 0;
    }
    return *this;
}

bool CMappedFile::Open(const std::string& path)
{
    Close();
    // The mapping keeps the file; the descriptor is closed when file goes.
    CFile file;
    if (!file.Open(path, kOpenRead))
        return false;
    const uint64_t size = MappableSize(file.Descriptor());
    if (size == 0)
        return false;
    void* data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file.Descriptor(), 0);
    if (data == MAP_FAILED)
        return false;
    m_data = static_cast<const uint8_t*>(data);
    m_size = size;
    return true;
}

void CMappedFile::Close()
{
    if (m_data == nullptr)
        return;
    const int saved = errno;
    ::munmap(const_cast<uint8_t*>(m_data), m_size);
    errno = saved;
    m_data = nullptr;
    m_size = 0;
}

} // namespace platform::os
