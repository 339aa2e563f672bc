// Game packs: opened from a file, every entry listed, looked up by name and read.
#include "engine/fs/GamePack.h"
#include "fuzz/FuzzInput.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Writes the input to a file that is reused between runs, and goes on only if it opens as a pack
// and is mapped. Each entry is mapped by its own listed name and its bytes touched while the pack
// is still mapped.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const zj::fuzz::CInputFile file(".pack");
    const std::string& path = file.Write(data, size);
    zj::fs::CGamePack pack;
    if (!pack.Open(zj::fs::CPath(std::u16string(path.begin(), path.end())), true) || !pack.IsMapped())
        return 0;
    for (uint32_t i = 0; i < pack.GetEntryCount(); ++i) {
        zj::fs::CDataBlock block;
        if (pack.MapFile(pack.GetEntry(i).GetName(), &block))
            zj::fuzz::Touch(block.data, block.size);
    }
    std::vector<zj::fs::FileEntry> found;
    pack.FindFiles(&found, u"*");
    pack.Unmap();
    return 0;
}
