/*
 * Converts byte buffers to base64 and back, to hexadecimal and to URL-escaped text. Base64 runs
 * through an OpenSSL BIO chain, a filter in front of a memory buffer, while libcurl does the
 * escaping. Sizes are checked against the 32-bit size of NetworkData and the int lengths of both
 * libraries.
 */
#include "netlib/src/Encoding.h"

#include <curl/curl.h>
#include <openssl/bio.h>
#include <openssl/buffer.h>
#include <openssl/evp.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <limits>

namespace netlib {

namespace {

// Writes everything through the BIO chain; BIO_write takes at most INT_MAX bytes a call.
bool WriteAll(BIO* bio, const uint8_t* bytes, uint32_t size)
{
    // 3000000000 bytes go out as 2147483647 and then 852516353; a short write counts as failure.
    while (size > 0) {
        const int chunk = static_cast<int>(std::min<uint32_t>(size, INT_MAX));
        if (BIO_write(bio, bytes, chunk) != chunk)
            return false;
        bytes += chunk;
        size -= static_cast<uint32_t>(chunk);
    }
    return true;
}

// A base64 filter without line breaks in front of `end`; null (with `end` released) when
// either cannot be had.
BIO* Base64Chain(BIO* end)
{
    BIO* filter = BIO_new(BIO_f_base64());
    // BIO_free accepts null, so whichever half exists is released.
    if (filter == nullptr || end == nullptr) {
        BIO_free(filter);
        BIO_free(end);
        return nullptr;
    }
    BIO_set_flags(filter, BIO_FLAGS_BASE64_NO_NL);
    return BIO_push(filter, end);
}

} // namespace

NetworkData ToBase64(const NetworkData& data)
{
    if (data.IsEmpty())
        return NetworkData();
    BIO* sink = BIO_new(BIO_s_mem());
    BIO* filter = Base64Chain(sink);
    if (filter == nullptr)
        return NetworkData();
    NetworkData result;
    BUF_MEM* text = nullptr;
    // The flush writes the last, incomplete group with its padding: the single byte "M" becomes
    // "TQ==".
    if (WriteAll(filter, data.data.get(), data.size) && BIO_flush(filter) == 1) {
        // The text still belongs to the sink, so it is used before the chain is freed.
        BIO_get_mem_ptr(sink, &text);
        if (text != nullptr && text->length <= std::numeric_limits<uint32_t>::max())
            result.SetData(text->data, static_cast<uint32_t>(text->length));
    }
    BIO_free_all(filter);
    return result;
}

NetworkData FromBase64(const NetworkData& text)
{
    if (text.IsEmpty() || text.size > static_cast<uint32_t>(INT_MAX))
        return NetworkData();
    // The memory BIO reads the caller's text in place, without copying it.
    BIO* filter = Base64Chain(BIO_new_mem_buf(text.data.get(), static_cast<int>(text.size)));
    if (filter == nullptr)
        return NetworkData();
    // Decoded data is never longer than its text.
    auto* block = static_cast<uint8_t*>(std::calloc(text.size, 1));
    const int read = block != nullptr ? BIO_read(filter, block, static_cast<int>(text.size)) : 0;
    BIO_free_all(filter);
    if (read <= 0) {
        std::free(block);
        return NetworkData();
    }
    // If shrinking fails, the old block is still valid and is kept.
    if (auto* shrunk = static_cast<uint8_t*>(std::realloc(block, static_cast<std::size_t>(read))))
        block = shrunk;
    NetworkData result;
    result.data = AdoptMallocBlock(block);
    result.size = static_cast<uint32_t>(read);
    return result;
}

NetworkData ToHex(const NetworkData& data)
{
    // Keeps the doubled size, and the index 2 * i + 1, within 32 bits.
    if (data.IsEmpty() || data.size > std::numeric_limits<uint32_t>::max() / 2)
        return NetworkData();
    static constexpr char kDigits[] = "0123456789abcdef";
    auto* block = static_cast<uint8_t*>(std::malloc(std::size_t{data.size} * 2));
    if (block == nullptr)
        return NetworkData();
    const uint8_t* bytes = data.data.get();
    for (uint32_t i = 0; i < data.size; ++i) {
        // 0xAF gives "a" and then "f".
        block[2 * i] = static_cast<uint8_t>(kDigits[bytes[i] >> 4]);
        block[2 * i + 1] = static_cast<uint8_t>(kDigits[bytes[i] & 0x0F]);
    }
    NetworkData result;
    result.data = AdoptMallocBlock(block);
    result.size = data.size * 2;
    return result;
}

NetworkData UrlEscape(const NetworkData& data)
{
    if (data.IsEmpty())
        return NetworkData();
    // Length 0 would make libcurl use strlen; the check above rules it out.
    char* escaped = data.size <= static_cast<uint32_t>(INT_MAX)
        ? curl_easy_escape(nullptr, reinterpret_cast<const char*>(data.data.get()), static_cast<int>(data.size))
        : nullptr;
    if (escaped == nullptr)
        return data;
    // Zero bytes are escaped as "%00", so the terminator marks the true end.
    NetworkData result(escaped);
    curl_free(escaped);
    return result;
}

} // namespace netlib
