// Alpha masks: the same bytes as a packaged bindump (checked, then every record
// hit-tested inside, on and outside its edges, from its line index and from its first
// run, which must agree) and as an image's cache file.
#include "engine/core/StoredKeyString.h"
#include "engine/core/TextConversion.h"
#include "engine/graphics/AlphaBindump.h"
#include "engine/graphics/TexturesAlphaMask.h"
#include "engine/res/RecordCodec.h"
#include "fuzz/FuzzInput.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Two separate passes read the same bytes. The first goes past the fault check only when that
// reports nothing, because the record count and run offsets are then taken straight from the
// input. The second writes the input to a file and gives it to the cache reader, whatever the
// fault check said.
void HitTestEveryRecord(const uint8_t* data, size_t size)
{
    if (!zj::res::FindAlphaBindumpFault(data, size).empty())
        return;
    // The count is little-endian: bytes 02 01 00 00 give 2 + 256 = 258. The last byte is widened
    // before its shift, since 0x80 or more would not fit a signed int.
    const uint32_t count = data[4] | (data[5] << 8) | (data[6] << 16) | (static_cast<uint32_t>(data[7]) << 24);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* record = data + zj::res::kAlphaBindumpHeaderSize + size_t{zj::res::kAlphaMaskRecordSize} * i;
        zj::res::CAssetKey id;
        zj::core::ReadStoredKeyString(zj::res::kNarrow, record, zj::res::kKeyRecordSize, id);
        zj::res::HitTestAlphaBindump(data, size, id, 0, 0);
        const zj::res::CAlphaRecordFields fields = zj::res::DecodeAlphaRecordFields(record);
        // Run offsets count from the start of the bindump, not from the record; a record without
        // runs passes null.
        const uint8_t* runs = fields.runSize != 0 ? data + fields.runOffset : nullptr;
        const std::vector<zj::res::CAlphaLineStart> lines =
            fields.uniform != 0 ? std::vector<zj::res::CAlphaLineStart>() : zj::res::BuildAlphaLineIndex(fields, runs);
        const int32_t w = fields.width;
        const int32_t h = fields.height;
        // For a 4 by 3 mask the first five are (0,0), (3,2), (2,1), (3,0) and (0,2), all inside;
        // (4,0), (0,3), (-1,0) and (0,-1) lie just outside.
        const int32_t points[][2] = {{0, 0}, {w - 1, h - 1}, {w / 2, h / 2}, {w - 1, 0}, {0, h - 1},
                                     {w, 0},  {0, h},         {-1, 0},        {0, -1}};
        for (const auto& point : points) {
            const int walked = zj::res::HitTestAlphaRecord(fields, runs, point[0], point[1]);
            if (zj::res::HitTestAlphaRecord(fields, runs, point[0], point[1], &lines) != walked)
                std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    HitTestEveryRecord(data, size);

    static const zj::fuzz::CInputFile file(".alphabindump");
    const zj::fs::CPath path(zj::core::Utf8ToWide(file.Write(data, size)));
    zj::res::CAlphaMaskRecord record;
    std::string fault;
    zj::res::CTexturesAlphaMask::ReadCacheFile(path, zj::res::MakeKey("image"), &record, &fault);
    return 0;
}
