/*
 * Packs opacity masks as run lists into one block and answers hit tests straight from its bytes.
 * CAlphaRunBuilder fills a record from pixels; SortAlphaMaskRecords has to run before
 * WriteAlphaBindump, because FindAlphaMaskRecord searches the table by halving. A block from
 * outside goes through FindAlphaBindumpFault first, since the lookups take its counts, lengths and
 * offsets as they stand. A hit test then finds the record, decodes its fields and walks the runs,
 * from a line's start if an index is given.
 */
#include "engine/graphics/AlphaBindump.h"

#include "engine/core/StoredKeyString.h"
#include "engine/res/RecordCodec.h"

#include <algorithm>
#include <cstring>

namespace zj::res {

namespace {

using Layout = CAlphaRecordLayout;

// The block may sit at any address, so fields are put together byte by byte.
inline uint16_t LoadU16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | (at[1] << 8)); }
inline uint32_t LoadU32(const uint8_t* at)
{
    // The top byte is widened first, as shifting a value of 0x80 or more by 24 would overflow an
    // int.
    return at[0] | (at[1] << 8) | (at[2] << 16) | (static_cast<uint32_t>(at[3]) << 24);
}

// Key-string order of a checked stored id against id, read in place.
int CompareStoredId(const uint8_t* record, const zj::core::CKeyString& id)
{
    const uint16_t length = LoadU16(record);
    // Only the shared length is compared as bytes; on a tie the shorter id comes first, so ab
    // precedes abc. This must agree with the order SortAlphaMaskRecords uses, or the binary search
    // would miss records.
    const size_t common = std::min<size_t>(length, id.GetLength());
    const int order = std::memcmp(record + zj::core::CKeyString::kHeaderSize, id.GetData(), common);
    if (order != 0)
        return order < 0 ? -1 : 1;
    if (length == id.GetLength())
        return 0;
    return length < id.GetLength() ? -1 : 1;
}

std::string RecordFault(uint32_t index, const std::string& what)
{
    return "record " + std::to_string(index) + ": " + what;
}

} // namespace

// Counts equal pixels and emits a run when the state flips or the length field is full. Two opaque
// pixels, then three clear ones, end as 0x8002 and 0x0003.
void CAlphaRunBuilder::Add(bool opaque)
{
    const uint8_t state = opaque ? 1 : 0;
    // The first pixel sets the state, so it does not count as a change from the default.
    if (!m_started) {
        m_started = true;
        m_state = state;
    }
    // The length has 15 bits, so a full run is closed before the next pixel is counted. 40000
    // opaque pixels followed by a clear one give 0xFFFF (32767), then 0x9C41 (7233). This split
    // leaves m_uniform alone, since the state has not changed.
    if (m_run == kAlphaRunMax) {
        Emit();
        m_run = 0;
    }
    if (state == m_state) {
        ++m_run;
        return;
    }
    m_uniform = false;
    // The count is 0 if a full run was closed just above, and an empty run must not be written.
    if (m_run > 0)
        Emit();
    m_state = state;
    m_run = 1;
}

void CAlphaRunBuilder::Finish(CAlphaMaskRecord& record)
{
    // No state change follows the last run, so it is still pending here. Without any pixel nothing
    // is emitted and the record comes out uniform with state 0.
    if (m_run > 0)
        Emit();
    record.uniform = m_uniform;
    // The state of the first pixel: the first run's, or the only state of a uniform mask.
    record.state = m_runs.empty() ? m_state : static_cast<uint8_t>(m_runs.front() >> 15);
    record.runs.clear();
    if (!m_uniform)
        record.runs = std::move(m_runs);
    *this = CAlphaRunBuilder();
}

void EncodeAlphaMaskRecord(const CAlphaMaskRecord& record, uint32_t runOffset, uint8_t* out)
{
    CRecordWriter writer(out, kAlphaMaskRecordSize);
    writer.PutKey(Layout::kId, record.id);
    writer.PutU16(Layout::kWidth, record.width);
    writer.PutU16(Layout::kHeight, record.height);
    writer.PutU32(Layout::kRunOffset, record.runs.empty() ? 0 : runOffset);
    writer.PutU32(Layout::kRunSize, static_cast<uint32_t>(record.RunBytes()));
    writer.PutU8(Layout::kUniform, record.uniform ? 1 : 0);
    writer.PutU8(Layout::kState, record.state);
    writer.PutU8(Layout::kOrder, record.order);
}

CAlphaRecordFields DecodeAlphaRecordFields(const uint8_t* record)
{
    CAlphaRecordFields fields;
    fields.width = LoadU16(record + Layout::kWidth);
    fields.height = LoadU16(record + Layout::kHeight);
    fields.runOffset = LoadU32(record + Layout::kRunOffset);
    fields.runSize = LoadU32(record + Layout::kRunSize);
    fields.uniform = record[Layout::kUniform];
    fields.state = record[Layout::kState];
    fields.order = record[Layout::kOrder];
    return fields;
}

void SortAlphaMaskRecords(std::vector<CAlphaMaskRecord>& records)
{
    // Records with equal ids keep their given order.
    std::stable_sort(records.begin(), records.end(), [](const CAlphaMaskRecord& a, const CAlphaMaskRecord& b) {
        return a.id.Compare(kNarrow, b.id) < 0;
    });
}

std::vector<uint8_t> WriteAlphaBindump(const std::vector<CAlphaMaskRecord>& records)
{
    const size_t table = kAlphaBindumpHeaderSize + kAlphaMaskRecordSize * records.size();
    size_t total = table;
    for (const CAlphaMaskRecord& record : records)
        total += record.RunBytes();
    std::vector<uint8_t> bytes(total);
    CRecordWriter header(bytes.data(), kAlphaBindumpHeaderSize);
    header.PutU8(0, 'A');
    header.PutU8(1, 'P');
    header.PutU8(2, 'H');
    header.PutU8(3, kAlphaBindumpRevision);
    header.PutU32(4, static_cast<uint32_t>(records.size()));
    size_t runs = table;
    for (size_t i = 0; i < records.size(); ++i) {
        const CAlphaMaskRecord& record = records[i];
        // Run offsets count from the start of the block: with two records the first runs lie at 8
        // + 2 * 112 = 232. A uniform record has no runs and does not move the position.
        EncodeAlphaMaskRecord(record, static_cast<uint32_t>(runs),
                              bytes.data() + kAlphaBindumpHeaderSize + kAlphaMaskRecordSize * i);
        for (const uint16_t run : record.runs) {
            bytes[runs++] = static_cast<uint8_t>(run);
            bytes[runs++] = static_cast<uint8_t>(run >> 8);
        }
    }
    return bytes;
}

// The revision is set even when the magic does not match, so that a caller can report it.
bool HasAlphaBindumpMagic(const uint8_t* data, size_t size, uint8_t* revision)
{
    *revision = data != nullptr && size >= 4 ? data[3] : 0;
    return data != nullptr && size >= 3 && std::memcmp(data, "APH", 3) == 0;
}

std::string FindAlphaBindumpFault(const uint8_t* data, size_t size)
{
    if (data == nullptr || size < kAlphaBindumpHeaderSize)
        return "the block of " + std::to_string(size) + " bytes has no header";
    const uint32_t count = LoadU32(data + 4);
    // Computed in 64 bits, because 112 times a large count would wrap in 32 and slip past the size
    // test.
    const uint64_t table = kAlphaBindumpHeaderSize + uint64_t{kAlphaMaskRecordSize} * count;
    if (table > size)
        return "the block of " + std::to_string(size) + " bytes cannot hold " + std::to_string(count) + " records";
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* record = data + kAlphaBindumpHeaderSize + size_t{kAlphaMaskRecordSize} * i;
        CAssetKey id;
        const zj::core::StoredKeyFault idFault = zj::core::ReadStoredKeyString(kNarrow, record, kKeyRecordSize, id);
        if (idFault != zj::core::StoredKeyFault::kNone)
            return RecordFault(i, std::string("the id is damaged (") + zj::core::DescribeStoredKeyFault(idFault) + ")");
        const CAlphaRecordFields fields = DecodeAlphaRecordFields(record);
        // Runs are two bytes each, and readers take runSize / 2 of them.
        if (fields.runSize % 2 != 0)
            return RecordFault(i, "the run size " + std::to_string(fields.runSize) + " is odd");
        // Summed in 64 bits so that a large offset cannot wrap. Without runs the offset is not
        // looked at.
        if (fields.runSize != 0 && uint64_t{fields.runOffset} + fields.runSize > size)
            return RecordFault(i, std::to_string(fields.runSize) + " bytes of runs at " +
                                      std::to_string(fields.runOffset) + " pass the end of the block");
        if (fields.uniform == 0 && fields.runSize == 0)
            return RecordFault(i, "the mask is not uniform but has no runs");
    }
    return {};
}

// Line starts only grow, so one pass over the runs serves all lines. For a mask 4 wide and 3 high
// with runs of 6 and 6, rows 0 and 1 (starts 0 and 4) get {0, 0}, and row 2 (start 8) gets {1, 6}.
std::vector<CAlphaLineStart> BuildAlphaLineIndex(const CAlphaRecordFields& fields, const uint8_t* runs)
{
    const bool rows = fields.order == kAlphaOrderRows;
    const uint32_t lineCount = rows ? fields.height : fields.width;
    const uint64_t lineLength = rows ? fields.width : fields.height;
    const uint32_t runCount = fields.runSize / 2;
    std::vector<CAlphaLineStart> lines(lineCount);
    uint32_t run = 0;
    uint64_t before = 0;
    for (uint32_t line = 0; line < lineCount; ++line) {
        const uint64_t start = lineLength * line;
        // A run that ends at or before the line's first pixel cannot answer for it.
        while (run < runCount && before + (LoadU16(runs + 2 * run) & kAlphaRunMax) <= start)
            before += LoadU16(runs + 2 * run++) & kAlphaRunMax;
        // Only runs before a pixel of the mask are summed: at most 65535 x 65535.
        lines[line] = {run, static_cast<uint32_t>(before)};
    }
    return lines;
}

int HitTestAlphaRecord(const CAlphaRecordFields& fields, const uint8_t* runs, int32_t x, int32_t y,
                       const std::vector<CAlphaLineStart>* lines)
{
    // Answered before the runs are touched, as they may be null for a uniform mask.
    if (fields.uniform != 0)
        return fields.state == 1 ? kAlphaOpaque : kAlphaTransparent;
    // Outside the mask the index would fall on a pixel of another row or column.
    if (x < 0 || y < 0 || x >= fields.width || y >= fields.height)
        return kAlphaTransparent;
    const bool rows = fields.order == kAlphaOrderRows;
    // The pixel's place in walk order: in a 4 by 3 mask, (1, 2) is 1 + 2 * 4 = 9 by rows but 2 + 1
    // * 3 = 5 by columns.
    const uint64_t index = rows ? uint64_t(x) + uint64_t(y) * fields.width : uint64_t(y) + uint64_t(x) * fields.height;
    uint32_t run = 0;
    uint64_t sum = 0;
    if (lines != nullptr) {
        // In range after the bounds check above, provided the index was built from this same
        // record.
        const CAlphaLineStart& start = (*lines)[rows ? y : x];
        run = start.run;
        sum = start.pixelsBefore;
    }
    for (const uint32_t runCount = fields.runSize / 2; run < runCount; ++run) {
        const uint16_t entry = LoadU16(runs + 2 * run);
        sum += entry & kAlphaRunMax;
        // The first run that ends beyond the pixel holds it: with runs of 6 and 6, index 5 falls
        // in the first and index 6 in the second.
        if (sum > index)
            return (entry & kAlphaRunOpaque) != 0 ? kAlphaOpaque : kAlphaTransparent;
    }
    // The runs ended before reaching this pixel.
    return kAlphaTransparent;
}

const uint8_t* FindAlphaMaskRecord(const uint8_t* data, size_t size, const zj::core::CKeyString& id)
{
    if (data == nullptr || size < kAlphaBindumpHeaderSize)
        return nullptr;
    size_t low = 0;
    // The count is used without comparing it to size; FindAlphaBindumpFault has to have accepted
    // the block.
    size_t high = LoadU32(data + 4);
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        const uint8_t* record = data + kAlphaBindumpHeaderSize + kAlphaMaskRecordSize * middle;
        const int order = CompareStoredId(record, id);
        if (order == 0)
            return record;
        if (order < 0)
            low = middle + 1;
        else
            high = middle;
    }
    return nullptr;
}

int HitTestAlphaBindump(const uint8_t* data, size_t size, const zj::core::CKeyString& id, int32_t x, int32_t y)
{
    const uint8_t* record = FindAlphaMaskRecord(data, size, id);
    if (record == nullptr)
        return kAlphaNoMask;
    const CAlphaRecordFields fields = DecodeAlphaRecordFields(record);
    // Walks from the first run, as no line index is kept at this level.
    return HitTestAlphaRecord(fields, fields.runSize != 0 ? data + fields.runOffset : nullptr, x, y);
}

} // namespace zj::res
