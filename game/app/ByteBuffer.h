#pragma once

// An immutable block of bytes shared by copies (the local profile's file contents). The
// count is a plain int: a buffer and its copies stay on one thread.
#include <string>

namespace game {

class ByteBuffer {
public:
    ByteBuffer();
    // A copy of the bytes; a length of 0 or below gives an empty buffer.
    ByteBuffer(const void* bytes, int length);
    explicit ByteBuffer(const std::string& text);
    ByteBuffer(const ByteBuffer& other);
    ByteBuffer& operator=(const ByteBuffer& other);
    ~ByteBuffer();

    // Null for an empty buffer.
    const void* Data() const { return m_block->data; }
    int Size() const { return m_block->size; }

private:
    struct CBlock {
        int count;
        unsigned char* data;
        int size;
    };
    void Release();

    CBlock* m_block;
};

} // namespace game
