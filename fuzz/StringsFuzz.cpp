// Localised texts: the same bytes read as a packed string table, a strings dump (and
// every table the dump names) and a string file.
#include "engine/res/StringTable.h"
#include "fuzz/FuzzInput.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string fault;
    std::unordered_map<int32_t, int32_t> offsets;
    zj::res::ReadStringTable(data, size, &offsets, &fault);

    std::vector<zj::res::CDumpRecord> records;
    if (zj::res::ReadDumpRecords(data, size, &records, &fault)) {
        for (const zj::res::CDumpRecord& record : records) {
            offsets.clear();
            zj::fuzz::Touch(data + record.offset, record.size);
            zj::res::ReadStringTable(data + record.offset, record.size, &offsets, &fault);
        }
    }

    zj::res::StringFileTexts texts;
    if (zj::res::ParseStringFile(data, size, &texts))
        zj::res::PackStringTable(texts, size % 2 == 1);
    return 0;
}
