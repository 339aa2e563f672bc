#include "platform/com/Bstr.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace platform {

namespace {

// The byte count sits in the 4 bytes before the characters; the block starts 8 bytes
// before them so that the characters keep the alignment of the allocation's second half.
constexpr std::size_t kHeader = 8;

} // namespace

BSTR SysAllocStringLen(const OLECHAR* text, UINT length)
{
    if (length > (std::numeric_limits<DWORD>::max() - kHeader - sizeof(OLECHAR)) / sizeof(OLECHAR))
        return nullptr;
    const std::size_t bytes = std::size_t{length} * sizeof(OLECHAR);
    auto* block = static_cast<unsigned char*>(std::malloc(kHeader + bytes + sizeof(OLECHAR)));
    if (block == nullptr)
        return nullptr;
    const DWORD stored = static_cast<DWORD>(bytes);
    std::memcpy(block + kHeader - sizeof(DWORD), &stored, sizeof(stored));
    auto* characters = reinterpret_cast<OLECHAR*>(block + kHeader);
    if (text != nullptr)
        std::memcpy(characters, text, bytes);
    characters[length] = 0;
    return characters;
}

BSTR SysAllocString(const OLECHAR* text)
{
    if (text == nullptr)
        return nullptr;
    UINT length = 0;
    while (text[length] != 0)
        ++length;
    return SysAllocStringLen(text, length);
}

void SysFreeString(BSTR text)
{
    if (text != nullptr)
        std::free(reinterpret_cast<unsigned char*>(text) - kHeader);
}

UINT SysStringLen(BSTR text)
{
    if (text == nullptr)
        return 0;
    DWORD bytes = 0;
    std::memcpy(&bytes, reinterpret_cast<const unsigned char*>(text) - sizeof(DWORD), sizeof(bytes));
    return bytes / sizeof(OLECHAR);
}

} // namespace platform
