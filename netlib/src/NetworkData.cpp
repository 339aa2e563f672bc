/*
 * Implements an owning byte buffer and a borrowing view, both made of a shared pointer and a
 * 32-bit size. The copying constructors and the string assignment end in the SetData that takes
 * pointer and size, which copies into a malloc block and pairs it with free through
 * AdoptMallocBlock. Borrowed bytes travel in the same kind of pointer, but without an owner.
 */
#include "netlib/src/NetworkData.h"

#include "gemkplatform/src/common/Log.h"
#include "netlib/src/Encoding.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

namespace netlib {

namespace {

// A text longer than a buffer can hold counts as a failed copy.
bool FitsInBuffer(std::size_t length)
{
    return length <= std::numeric_limits<uint32_t>::max();
}

} // namespace

// Moving empties the shared pointer but would only copy a plain integer, so exchange sets the
// source's size to 0; otherwise the source would have no block and a stale size.
NetworkData::NetworkData(NetworkData&& other) noexcept
    : data(std::move(other.data)), size(std::exchange(other.size, 0u))
{
}

NetworkData::NetworkData(const void* bytes, uint32_t size)
{
    SetData(bytes, size);
}

NetworkData::NetworkData(const char* text)
{
    SetData(text);
}

NetworkData::NetworkData(const std::string& text)
{
    SetData(text.c_str());
}

NetworkData::NetworkData(const NetworkDataNoCopy& borrowed)
{
    // A temporary buffer carries the borrowed pointer, so that Adopt can apply its rule for what
    // counts as empty.
    NetworkData view;
    view.data = borrowed.data;
    view.size = borrowed.size;
    Adopt(std::move(view));
}

NetworkData& NetworkData::operator=(NetworkData&& other) noexcept
{
    if (this != &other) {
        data = std::move(other.data);
        size = std::exchange(other.size, 0u);
    }
    return *this;
}

NetworkData& NetworkData::operator=(const std::string& text)
{
    SetData(text.c_str());
    return *this;
}

// Taking the argument by value keeps its block alive while the members are cleared, so a buffer
// can adopt a copy of itself.
NetworkData& NetworkData::Adopt(NetworkData other)
{
    data.reset();
    size = 0;
    if (!other.IsEmpty()) {
        data = std::move(other.data);
        size = other.size;
    }
    return *this;
}

void NetworkData::SetData(const char* _cstr)
{
    data.reset();
    size = 0;
    GEMK_CHECK(_cstr != nullptr, "nullptr is not acceptable in SetData(const char*)");
    if (_cstr == nullptr)
        return;
    const std::size_t length = std::strlen(_cstr);
    // Checked before the cast, which would wrap: a length of 4294967301 would become 5.
    if (FitsInBuffer(length))
        SetData(_cstr, static_cast<uint32_t>(length));
}

void NetworkData::SetData(const void* bytes, uint32_t newSize)
{
    // The old block stays alive until the copy is made, in case the bytes lie inside it.
    const std::shared_ptr<uint8_t> old = std::move(data);
    data.reset();
    size = 0;
    if (bytes == nullptr || newSize == 0)
        return;
    auto* block = static_cast<uint8_t*>(std::malloc(newSize));
    if (block == nullptr)
        return;
    std::memcpy(block, bytes, newSize);
    data = AdoptMallocBlock(block);
    size = newSize;
}

void NetworkData::Allocate(uint32_t newSize)
{
    data.reset();
    size = 0;
    // For 0 bytes calloc may return null or a block that can be freed. Either way the size stays
    // 0, which is why IsEmpty looks at the size as well as the pointer.
    auto* block = static_cast<uint8_t*>(std::calloc(newSize, 1));
    if (block == nullptr)
        return;
    data = AdoptMallocBlock(block);
    size = newSize;
}

std::string NetworkData::ToString(const NetworkData& buffer)
{
    if (!buffer.data)
        return std::string();
    return std::string(reinterpret_cast<const char*>(buffer.data.get()), buffer.size);
}

NetworkDataNoCopy::NetworkDataNoCopy(const char* _cstr)
{
    GEMK_CHECK(_cstr != nullptr, "nullptr is not acceptable in NetworkDataNoCopy(const char*)");
    if (_cstr == nullptr)
        return;
    const std::size_t length = std::strlen(_cstr);
    if (FitsInBuffer(length))
        *this = NetworkDataNoCopy(_cstr, static_cast<uint32_t>(length));
}

NetworkDataNoCopy::NetworkDataNoCopy(const void* bytes, uint32_t newSize)
{
    if (bytes == nullptr || newSize == 0)
        return;
    // An owner-less shared pointer: it points at the bytes and never frees them.
    data = std::shared_ptr<uint8_t>(std::shared_ptr<void>(), static_cast<uint8_t*>(const_cast<void*>(bytes)));
    size = newSize;
}

NetworkData NetworkDataNoCopy::ToNetworkData() const
{
    return NetworkData(*this);
}

std::shared_ptr<uint8_t> AdoptMallocBlock(uint8_t* block)
{
    // If the shared pointer can't allocate its count, its constructor calls the deleter, so the
    // block is freed then too.
    return std::shared_ptr<uint8_t>(block, [](uint8_t* owned) { std::free(owned); });
}

std::string ToHexString(const NetworkData& buffer)
{
    return NetworkData::ToString(ToHex(buffer));
}

} // namespace netlib
