#pragma once

#include <ogg/ogg.h>

#include <cstdint>

namespace zj::sound {

// Pages and packets of one logical Ogg stream, fed from an encoded block in memory a
// chunk at a time. libogg only ever sees bytes inside the block.
class COggPageReader {
public:
    static constexpr uint32_t kFeedChunk = 8192;

    COggPageReader();
    ~COggPageReader();
    COggPageReader(const COggPageReader&) = delete;
    COggPageReader& operator=(const COggPageReader&) = delete;

    // Reads data (not owned) from byte 0, taking the serial number of the first page.
    void Start(const uint8_t* data, uint32_t size);
    // Forgets the data and every buffered byte.
    void Clear();
    // Drops what is buffered and reads on from position, keeping the serial number;
    // with an end, no byte from there on is read.
    void Reposition(uint32_t position);
    void Reposition(uint32_t position, uint32_t end);
    // From now on only pages of serial belong to the stream.
    void LockSerial(int serial);

    // The next page of any stream into Page(); false at the end of the data.
    bool NextPage();
    // The next page of this stream; pages of other streams are skipped.
    bool NextStreamPage();
    // The next packet of this stream; false when the data has none left.
    bool NextPacket(ogg_packet& packet);

    const ogg_page& Page() const { return m_page; }
    bool HasData() const { return m_data != nullptr; }
    bool IsExhausted() const { return m_exhausted; }
    int Serial() const { return m_stream.serialno; }
    // Every byte handed to libogg since Start: the cost of a scan.
    uint64_t FedBytes() const { return m_fed; }

private:
    ogg_sync_state m_sync;
    ogg_stream_state m_stream;
    ogg_page m_page{};
    const uint8_t* m_data = nullptr;
    uint32_t m_size = 0;
    uint32_t m_position = 0;
    uint32_t m_end = 0;
    uint64_t m_fed = 0;
    bool m_exhausted = false;
    bool m_acceptAnySerial = true;
};

} // namespace zj::sound
