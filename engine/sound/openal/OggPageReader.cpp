/*
 * Cuts an Ogg block in memory into pages and packets with libogg. Packets are asked for first;
 * when the stream has none, a page is pulled, and when no page is complete, another chunk of bytes
 * is fed. The position moves forward until Reposition sets it anew, and the end set there bounds
 * the reads.
 */
#include "engine/sound/openal/OggPageReader.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <cstring>

namespace zj::sound {

COggPageReader::COggPageReader()
{
    ogg_sync_init(&m_sync);
    ogg_stream_init(&m_stream, 0);
}

COggPageReader::~COggPageReader()
{
    ogg_stream_clear(&m_stream);
    ogg_sync_clear(&m_sync);
}

void COggPageReader::Start(const uint8_t* data, uint32_t size)
{
    m_data = data;
    m_size = data != nullptr ? size : 0;
    // A lock left from earlier data would filter out the new stream's pages.
    m_acceptAnySerial = true;
    m_fed = 0;
    Reposition(0);
}

void COggPageReader::Clear()
{
    m_data = nullptr;
    m_size = 0;
    Reposition(0);
}

void COggPageReader::Reposition(uint32_t position)
{
    Reposition(position, m_size);
}

void COggPageReader::Reposition(uint32_t position, uint32_t end)
{
    ogg_sync_reset(&m_sync);
    ogg_stream_reset(&m_stream);
    // The old page pointed into the sync buffer, whose bytes are now dropped.
    m_page = ogg_page{};
    m_end = std::min(end, m_size);
    // Clamped to the end, so the subtraction in NextPage cannot wrap below zero.
    m_position = std::min(position, m_end);
    m_exhausted = false;
}

void COggPageReader::LockSerial(int serial)
{
    // Also drops packets still queued in the stream.
    ogg_stream_reset_serialno(&m_stream, serial);
    m_acceptAnySerial = false;
}

bool COggPageReader::NextPage()
{
    if (m_data == nullptr)
        return false;
    for (;;) {
        const int result = ogg_sync_pageout(&m_sync, &m_page);
        if (result == 1)
            return true;
        if (result < 0)
            continue; // bytes skipped while looking for a capture pattern
        if (m_position >= m_end) {
            m_exhausted = true;
            return false;
        }
        // A 20000-byte block read to its end goes in as 8192, 8192 and 3616 bytes.
        const uint32_t chunk = std::min(kFeedChunk, m_end - m_position);
        char* buffer = ogg_sync_buffer(&m_sync, static_cast<long>(chunk));
        if (buffer == nullptr) {
            m_exhausted = true;
            return false;
        }
        std::memcpy(buffer, m_data + m_position, chunk);
        ogg_sync_wrote(&m_sync, static_cast<long>(chunk));
        m_position += chunk;
        m_fed += chunk;
    }
}

bool COggPageReader::NextStreamPage()
{
    while (NextPage()) {
        if (m_acceptAnySerial || ogg_page_serialno(&m_page) == m_stream.serialno)
            return true;
    }
    return false;
}

bool COggPageReader::NextPacket(ogg_packet& packet)
{
    if (m_data == nullptr)
        return false;
    for (;;) {
        const int result = ogg_stream_packetout(&m_stream, &packet);
        if (result == 1)
            return true;
        if (result < 0)
            continue; // a gap in the data; the packets after it still count
        if (!NextStreamPage())
            return false;
        // ogg_stream_pagein refuses a page with another serial number, so until one is locked the
        // stream takes on that of the page at hand.
        if (m_acceptAnySerial && ogg_page_serialno(&m_page) != m_stream.serialno)
            ogg_stream_reset_serialno(&m_stream, ogg_page_serialno(&m_page));
        if (ogg_stream_pagein(&m_stream, &m_page) != 0)
            zj::core::GetLog().Write("sound", 2, "ogg_stream_pagein failed");
    }
}

} // namespace zj::sound
