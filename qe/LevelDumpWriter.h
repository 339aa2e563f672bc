#pragma once

#include "engine/core/SettingsGroup.h"
#include "engine/fs/DataBlock.h"
#include "engine/fs/Path.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qe::dump {

// Grows a level dump record by record. Sizes and counts are patched into records already
// written, by their offsets. Unlike a fixed staging buffer, the store doubles whenever
// the next record would pass its end, up to the limit: the dump stores its sizes in 32
// bits, and the running size is checked before the store grows, so input that would
// pass it costs no memory for the refusal.
class CDumpBuffer {
public:
    static constexpr size_t kInitialCapacity = 0x20000;
    static constexpr size_t kSizeLimit = 0xFFFFFFFFu;

    explicit CDumpBuffer(size_t limit = kSizeLimit);

    // Appends size zero bytes and gives their offset in *at; false, with nothing changed,
    // when the dump would pass the limit.
    bool Append(size_t size, size_t* at);
    size_t GetSize() const { return m_size; }
    uint8_t* At(size_t offset) { return m_bytes.get() + offset; }

    void PutU32(size_t at, uint32_t value);
    void PutU64(size_t at, uint64_t value);
    void PutI16(size_t at, int16_t value);
    void PutF32(size_t at, float value);
    // A key string record of capacity (88 or 248; the text fits below it): length,
    // capacity, the hash (computed for capacity 88, 0 otherwise), 0, text and zeros.
    void PutKey(size_t at, std::string_view text, uint16_t capacity);

    // Hands the bytes over as a heap block (kind kBlockHeapArray) and starts empty again.
    zj::fs::CDataBlock TakeBlock();

private:
    std::unique_ptr<uint8_t[]> m_bytes; // new[], so the block takes it over as it is
    size_t m_limit;
    size_t m_capacity = 0;
    size_t m_size = 0;
};

// Converts a parsed level file (document: the settings group whose child is "level")
// and its scene files (below folder, through the default access list) into a level dump
// block of kind kBlockHeapArray. A fault is logged with its attribute and file (channel
// "qe", level 3) and gives false.
bool BuildLevelDump(const zj::core::CSettingsGroup& document, const std::u16string& folder, const std::string& file,
                    zj::fs::CDataBlock* out);

// The folder of a path: up to and including its last "/" or "\", empty without one.
std::u16string FolderOf(const std::u16string& path);

} // namespace qe::dump
