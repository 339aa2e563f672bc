#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace netlib {

class NetworkDataNoCopy;

// The network library's byte buffer. Copies share one block (the count is atomic, so
// copies may be made and dropped on several threads; the bytes are not guarded). Readers
// use `data` and `size` directly; there is no terminating zero. The empty buffer has no
// block and size 0, and every operation that replaces the contents starts from it, so a
// failed replacement leaves the buffer empty.
class NetworkData {
public:
    NetworkData() = default;
    NetworkData(const NetworkData& other) = default;
    NetworkData(NetworkData&& other) noexcept;
    NetworkData(const void* bytes, uint32_t size);
    explicit NetworkData(const char* text);
    // Copies up to the first zero byte: binary data goes through pointer and size.
    explicit NetworkData(const std::string& text);
    // Shares the borrowed bytes; empty when nothing is borrowed.
    explicit NetworkData(const NetworkDataNoCopy& borrowed);

    NetworkData& operator=(const NetworkData& other) = default;
    NetworkData& operator=(NetworkData&& other) noexcept;
    // SetData with the string's characters, so again up to the first zero byte.
    NetworkData& operator=(const std::string& text);
    // Shares the other's block only when it has one and a size that is not 0.
    NetworkData& Adopt(NetworkData other);

    // Copies the characters before the terminating zero; a null text is reported (level
    // Check) and gives the empty buffer.
    void SetData(const char* _cstr);
    // Copies the bytes (malloc); a null pointer or a size of 0 gives the empty buffer.
    void SetData(const void* bytes, uint32_t size);
    // `size` zero bytes (calloc); a request for 0 bytes gives size 0.
    void Allocate(uint32_t size);

    // Exactly the buffer's bytes, zero bytes included.
    static std::string ToString(const NetworkData& buffer);
    // No bytes: no block, or a size of 0.
    bool IsEmpty() const { return !data || size == 0; }

    std::shared_ptr<uint8_t> data;
    uint32_t size = 0;
};

// Borrows the caller's bytes without copying them; the caller keeps them alive for as long
// as this object or any buffer made from it is used.
class NetworkDataNoCopy {
public:
    NetworkDataNoCopy() = default;
    // A null text is reported (level Check) and borrows nothing.
    explicit NetworkDataNoCopy(const char* _cstr);
    NetworkDataNoCopy(const void* bytes, uint32_t size);

    // A buffer over the borrowed bytes: changes to them show through it.
    NetworkData ToNetworkData() const;

    std::shared_ptr<uint8_t> data; // owns nothing
    uint32_t size = 0;
};

// Owns a block from malloc, calloc or realloc, which goes with free.
std::shared_ptr<uint8_t> AdoptMallocBlock(uint8_t* block);

// Two lower-case hexadecimal digits per byte; "" for the empty buffer.
std::string ToHexString(const NetworkData& buffer);

} // namespace netlib
