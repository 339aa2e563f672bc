/*
 * Wraps OpenSSL's MD5 and SHA-1 in two forms. For streaming, the caller's untyped block is cast to
 * the OpenSSL context and must pass through Init, then Update for each piece, then Final. Compute
 * does the whole job in one call and returns the digest in a buffer of its own.
 */
#include "netlib/src/Hash.h"

// The low-level digest calls are deprecated in OpenSSL 3, but their contexts keep the
// sizes that ContextSize promises to callers who allocate them.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

#include <openssl/md5.h>
#include <openssl/sha.h>

namespace netlib::hash {

// OpenSSL writes a whole context into the caller's block, so a library whose context had another
// size must stop the build rather than overrun that block.
static_assert(sizeof(MD5_CTX) == Md5::ContextSize, "callers allocate the MD5 context themselves");
static_assert(sizeof(SHA_CTX) == Sha1::ContextSize, "callers allocate the SHA-1 context themselves");
static_assert(Md5::DigestSize == MD5_DIGEST_LENGTH && Sha1::DigestSize == SHA_DIGEST_LENGTH);

namespace {

// A zero-filled buffer of `size` bytes; empty when it cannot be had.
NetworkData DigestBuffer(std::size_t size)
{
    NetworkData digest;
    digest.Allocate(static_cast<uint32_t>(size));
    return digest;
}

} // namespace

int Md5::Init(void* context)
{
    return MD5_Init(static_cast<MD5_CTX*>(context));
}

int Md5::Update(void* context, const void* data, std::size_t size)
{
    return MD5_Update(static_cast<MD5_CTX*>(context), data, size);
}

// Needs room for DigestSize bytes at `digest`. OpenSSL clears the context here, so another message
// must start with Init.
int Md5::Final(uint8_t* digest, void* context)
{
    return MD5_Final(digest, static_cast<MD5_CTX*>(context));
}

NetworkData Md5::Compute(const void* data, std::size_t size)
{
    NetworkData digest = DigestBuffer(DigestSize);
    // A failed allocation leaves no room for the digest, so hashing is skipped and the caller gets
    // the empty buffer to test.
    if (digest.size == DigestSize)
        MD5(static_cast<const unsigned char*>(data), size, digest.data.get());
    return digest;
}

int Sha1::Init(void* context)
{
    return SHA1_Init(static_cast<SHA_CTX*>(context));
}

int Sha1::Update(void* context, const void* data, std::size_t size)
{
    return SHA1_Update(static_cast<SHA_CTX*>(context), data, size);
}

int Sha1::Final(uint8_t* digest, void* context)
{
    return SHA1_Final(digest, static_cast<SHA_CTX*>(context));
}

NetworkData Sha1::Compute(const void* data, std::size_t size)
{
    NetworkData digest = DigestBuffer(DigestSize);
    if (digest.size == DigestSize)
        SHA1(static_cast<const unsigned char*>(data), size, digest.data.get());
    return digest;
}

NetworkData Sha1::ComputeTextData(const char* text, std::size_t length)
{
    return Compute(text, length);
}

} // namespace netlib::hash
