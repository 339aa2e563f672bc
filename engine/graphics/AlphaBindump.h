#pragma once

// The alpha bindump: for a list of images, which of their pixels are opaque, as
// run-length maps, so that hit tests need no pixels. Little-endian: "APH", revision 2,
// the record count N, N records of 112 bytes sorted by image id, then the runs of the
// records in record order. A record is the image id (a 96-byte key string record), the
// mask's width and height, the offset and byte size of its runs, whether every pixel
// has one state, the first pixel's state and the walk order. A run is a u16: bits 0-14
// its length, bit 15 set for opaque. Runs continue across row ends.
#include "engine/res/KeyStringValue.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zj::res {

// What a hit test answers.
enum EAlphaHit : int { kAlphaNoMask = 0, kAlphaTransparent = 1, kAlphaOpaque = 2 };

inline constexpr uint8_t kAlphaBindumpRevision = 2;
inline constexpr uint32_t kAlphaBindumpHeaderSize = 8;
inline constexpr uint32_t kAlphaMaskRecordSize = 112;
inline constexpr uint16_t kAlphaRunMax = 0x7FFF;
inline constexpr uint16_t kAlphaRunOpaque = 0x8000;
// Rows top to bottom, pixels left to right: the only order written. Any other value
// means columns left to right, pixels top to bottom.
inline constexpr uint8_t kAlphaOrderRows = 1;

// Field offsets of a record.
struct CAlphaRecordLayout {
    static constexpr size_t kId = 0;
    static constexpr size_t kWidth = 96;
    static constexpr size_t kHeight = 98;
    static constexpr size_t kRunOffset = 100;
    static constexpr size_t kRunSize = 104;
    static constexpr size_t kUniform = 108;
    static constexpr size_t kState = 109;
    static constexpr size_t kOrder = 110;
    static constexpr size_t kReserved = 111;
};

// One image's mask: the fields of its record and its runs (none when uniform).
struct CAlphaMaskRecord {
    CAssetKey id;
    uint16_t width = 0;
    uint16_t height = 0;
    bool uniform = true;
    // 1 for opaque: the first pixel's state, every pixel's when uniform.
    uint8_t state = 0;
    uint8_t order = kAlphaOrderRows;
    std::vector<uint16_t> runs;

    uint64_t RunBytes() const { return 2 * uint64_t{runs.size()}; }
};

// The fields of a stored record apart from its id.
struct CAlphaRecordFields {
    uint16_t width = 0;
    uint16_t height = 0;
    uint32_t runOffset = 0;
    uint32_t runSize = 0;
    uint8_t uniform = 0;
    uint8_t state = 0;
    uint8_t order = 0;
};

// Builds the runs of a mask from its pixels in walk order.
class CAlphaRunBuilder {
public:
    void Add(bool opaque);
    // Sets the record's uniform flag, state and runs; a uniform mask keeps no runs.
    void Finish(CAlphaMaskRecord& record);

private:
    void Emit() { m_runs.push_back(static_cast<uint16_t>(m_run | (m_state << 15))); }

    std::vector<uint16_t> m_runs;
    uint32_t m_run = 0;
    uint8_t m_state = 0;
    bool m_started = false;
    bool m_uniform = true;
};

// The 112 bytes of record at out, its runs placed at runOffset (0 without runs); the
// id is stored with a zero tail and its hash.
void EncodeAlphaMaskRecord(const CAlphaMaskRecord& record, uint32_t runOffset, uint8_t* out);
// The fields of the 112 bytes at record.
CAlphaRecordFields DecodeAlphaRecordFields(const uint8_t* record);

// Stable sort by id in key-string order.
void SortAlphaMaskRecords(std::vector<CAlphaMaskRecord>& records);
// The bindump of records in their order, runs right after the record table.
std::vector<uint8_t> WriteAlphaBindump(const std::vector<CAlphaMaskRecord>& records);

// Whether the block starts with "APH"; *revision gets its fourth byte (0 when missing).
bool HasAlphaBindumpMagic(const uint8_t* data, size_t size, uint8_t* revision);
// Checks the table of a bindump whose header is sound, since the block comes from a
// package: the records fit, their ids are sound key strings, their runs lie inside the
// block with an even size and every mask that is not uniform has runs. Empty when it
// is sound, else what is wrong.
std::string FindAlphaBindumpFault(const uint8_t* data, size_t size);

// The record of the image id in a checked bindump (binary search), or null.
const uint8_t* FindAlphaMaskRecord(const uint8_t* data, size_t size, const zj::core::CKeyString& id);
// The answer of a checked bindump for pixel (x, y) of the image id: kAlphaNoMask when
// no record has the id. A uniform mask answers its state everywhere; otherwise a pixel
// outside the mask is transparent.
int HitTestAlphaBindump(const uint8_t* data, size_t size, const zj::core::CKeyString& id, int32_t x, int32_t y);

// Where a line of a mask (a row in row order, else a column) starts in its runs: the
// first run that reaches into the line and the pixels of the runs before it.
struct CAlphaLineStart {
    uint32_t run = 0;
    uint32_t pixelsBefore = 0;
};
// One start per line of a record with runs (runSize bytes at runs), so that a hit test
// walks the runs of one line instead of every run before it.
std::vector<CAlphaLineStart> BuildAlphaLineIndex(const CAlphaRecordFields& fields, const uint8_t* runs);
// The answer of one record's fields and runs: walked from the start of the pixel's line
// when lines holds the record's line index, else from the first run.
int HitTestAlphaRecord(const CAlphaRecordFields& fields, const uint8_t* runs, int32_t x, int32_t y,
                       const std::vector<CAlphaLineStart>* lines = nullptr);

} // namespace zj::res
