#include "platform/com/Guid.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <sys/random.h>
#include <utility>

namespace platform {

namespace {

test::CScopedGuidSource::Source& InstalledSource()
{
    static test::CScopedGuidSource::Source source;
    return source;
}

// Fills count bytes from the kernel's random source, blocking only until it is first
// seeded; false when it fails.
bool FillRandom(unsigned char* bytes, size_t count)
{
    size_t done = 0;
    while (done < count) {
        const ssize_t got = getrandom(bytes + done, count - done, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(got);
    }
    return true;
}

} // namespace

HRESULT CoCreateGuid(GUID* guid)
{
    if (guid == nullptr)
        return E_POINTER;
    if (const test::CScopedGuidSource::Source& source = InstalledSource())
        return source(guid);
    unsigned char bytes[sizeof(GUID)];
    static_assert(sizeof(GUID) == 16, "a GUID is 16 bytes");
    if (!FillRandom(bytes, sizeof(bytes)))
        return E_FAIL;
    GUID made;
    std::memcpy(&made.Data1, bytes, 4);
    std::memcpy(&made.Data2, bytes + 4, 2);
    std::memcpy(&made.Data3, bytes + 6, 2);
    std::memcpy(made.Data4, bytes + 8, 8);
    // Version 4 (random) in the top four bits of Data3, variant 10 in the top two of Data4[0].
    made.Data3 = static_cast<WORD>((made.Data3 & 0x0FFF) | 0x4000);
    made.Data4[0] = static_cast<BYTE>((made.Data4[0] & 0x3F) | 0x80);
    *guid = made;
    return S_OK;
}

namespace test {

CScopedGuidSource::CScopedGuidSource(Source source) : m_previous(std::exchange(InstalledSource(), std::move(source)))
{
}

CScopedGuidSource::~CScopedGuidSource()
{
    InstalledSource() = std::move(m_previous);
}

CScopedGuidSource::Source CScopedGuidSource::Fixed(const GUID& guid)
{
    return [guid](GUID* out) {
        *out = guid;
        return S_OK;
    };
}

CScopedGuidSource::Source CScopedGuidSource::Failing()
{
    return [](GUID*) { return E_FAIL; };
}

} // namespace test

} // namespace platform
