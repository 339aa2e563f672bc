/*
 * Shares one heap block between copies by counting its holders: a copy adds one, and Release frees
 * the bytes and the block when the last holder goes. An empty buffer has a block too, so m_block
 * needs no null test.
 */
#include "game/app/ByteBuffer.h"

#include <cstring>
#include <limits>

namespace game {

ByteBuffer::ByteBuffer() : m_block(new CBlock{1, nullptr, 0}) {}

ByteBuffer::ByteBuffer(const void* bytes, int length) : ByteBuffer()
{
    if (length <= 0 || !bytes)
        return;
    m_block->data = new unsigned char[static_cast<size_t>(length)];
    std::memcpy(m_block->data, bytes, static_cast<size_t>(length));
    m_block->size = length;
}

// Texts beyond the int range cannot be described by Size, so they are refused whole.
ByteBuffer::ByteBuffer(const std::string& text)
    : ByteBuffer(text.data(), text.size() > static_cast<size_t>(std::numeric_limits<int>::max())
                                  ? 0
                                  : static_cast<int>(text.size()))
{
}

ByteBuffer::ByteBuffer(const ByteBuffer& other) : m_block(other.m_block)
{
    ++m_block->count;
}

ByteBuffer& ByteBuffer::operator=(const ByteBuffer& other)
{
    // Self-assignment must not get past this test: releasing first could free the very block about
    // to be shared.
    if (m_block != other.m_block) {
        Release();
        m_block = other.m_block;
        ++m_block->count;
    }
    return *this;
}

ByteBuffer::~ByteBuffer()
{
    Release();
}

void ByteBuffer::Release()
{
    if (--m_block->count == 0) {
        delete[] m_block->data;
        delete m_block;
    }
}

} // namespace game
