#pragma once

#include <zip.h>

#include <cstdint>
#include <string>
#include <vector>

namespace updater::test {

struct ZipEntry {
    std::string name;
    std::string data;
    bool madeOnUnix = false;
    unsigned unixMode = 0; // type and permission bits, as st_mode
};

// Writes a ZIP archive with minizip: stored entries, so tests can damage their bytes.
inline bool BuildZip(const std::string& path, const std::vector<ZipEntry>& entries)
{
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (zip == nullptr)
        return false;
    bool ok = true;
    for (const ZipEntry& entry : entries) {
        zip_fileinfo info{};
        info.external_fa = entry.madeOnUnix ? static_cast<uLong>(entry.unixMode) << 16 : 0;
        const uLong madeBy = entry.madeOnUnix ? (3u << 8) | 20u : 20u;
        ok = ok
             && zipOpenNewFileInZip4_64(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, 0, 0, 0,
                                        -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, madeBy, 0, 0)
                    == ZIP_OK
             && zipWriteInFileInZip(zip, entry.data.data(), static_cast<unsigned>(entry.data.size())) == ZIP_OK
             && zipCloseFileInZip(zip) == ZIP_OK;
    }
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

// Offset of the first data byte of the index-th entry, read from the local headers.
inline size_t EntryDataOffset(const std::string& archive, size_t index)
{
    const auto u16 = [&](size_t at) {
        return static_cast<size_t>(static_cast<unsigned char>(archive[at]))
               | (static_cast<size_t>(static_cast<unsigned char>(archive[at + 1])) << 8);
    };
    const auto u32 = [&](size_t at) { return u16(at) | (u16(at + 2) << 16); };
    size_t header = 0;
    for (size_t i = 0;; ++i) {
        const size_t data = header + 30 + u16(header + 26) + u16(header + 28);
        if (i == index)
            return data;
        header = data + u32(header + 18); // stored: compressed size is the data size
    }
}

} // namespace updater::test
