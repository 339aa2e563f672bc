#pragma once

#include "netlib/src/NetworkData.h"

#include <cstddef>
#include <cstdint>

// MD5 and SHA-1 without the crypto library's types. The streaming functions work on a
// context block of ContextSize bytes that the caller allocates (aligned as for an int, as
// new and malloc give) and frees; they return the crypto library's result (1 success).
namespace netlib::hash {

class Md5 {
public:
    static constexpr std::size_t ContextSize = 92;
    static constexpr std::size_t DigestSize = 16;

    static int Init(void* context);
    static int Update(void* context, const void* data, std::size_t size);
    static int Final(uint8_t* digest, void* context);
    // The 16-byte digest; an empty range gives the digest of the empty string.
    static NetworkData Compute(const void* data, std::size_t size);
};

class Sha1 {
public:
    static constexpr std::size_t ContextSize = 96;
    static constexpr std::size_t DigestSize = 20;

    static int Init(void* context);
    static int Update(void* context, const void* data, std::size_t size);
    static int Final(uint8_t* digest, void* context);
    // The 20-byte digest; an empty range gives the digest of the empty string.
    static NetworkData Compute(const void* data, std::size_t size);
    // The same digest, over the characters of a text.
    static NetworkData ComputeTextData(const char* text, std::size_t length);
};

} // namespace netlib::hash
