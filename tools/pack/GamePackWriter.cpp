/*
 * Collects named byte vectors in a sorted map and lays them out as one image: header, table of
 * fixed-size entries, then the contents in table order. Single files and the recursive folder walk
 * go through the same name checks, so the map holds normalised, distinct names of bounded length.
 * Writing leaves the collected files unchanged and builds the whole image in memory before a file
 * is touched.
 */
#include "tools/pack/GamePackWriter.h"

#include "engine/core/TextConversion.h"
#include "engine/fs/GamePackFormat.h"
#include "platform/os/FileSystem.h"
#include "tools/pack/FileOutput.h"

#include <cerrno>
#include <cstring>
#include <limits>

namespace zj::tools {

namespace {

constexpr int kWide = core::CKeyString::kWide;

// Serves both the map's order and the encoded entries, so the table is sorted by the very keys it
// stores.
fs::CGamePackName KeyOf(const std::u16string& name)
{
    fs::CGamePackName key;
    key.AssignN(kWide, name.data(), name.size());
    return key;
}

} // namespace

bool CGamePackWriter::NameOrder::operator()(const std::u16string& a, const std::u16string& b) const
{
    return KeyOf(a).Compare(kWide, KeyOf(b)) < 0;
}

bool CGamePackWriter::AddFile(std::u16string_view name, std::vector<uint8_t> bytes, std::string* error)
{
    const std::u16string stored = fs::NormaliseGamePackName(name);
    if (stored.empty()) {
        *error = "a file needs a name";
        return false;
    }
    // The limit applies to the normalised name and counts UTF-16 units, not bytes of UTF-8.
    if (stored.size() > fs::kGamePackMaxNameLength) {
        *error = "name '" + core::WideToUtf8(name) + "' has " + std::to_string(stored.size()) + " units, at most " +
                 std::to_string(fs::kGamePackMaxNameLength) + " fit";
        return false;
    }
    // The lookup uses the folded name: after "Maps/A.txt", adding "maps/a.txt" is refused. Without
    // this test emplace would silently keep the first file and drop the second.
    if (m_files.count(stored) != 0) {
        *error = "name '" + core::WideToUtf8(name) + "' collides with '" + core::WideToUtf8(stored) + "'";
        return false;
    }
    m_files.emplace(stored, std::move(bytes));
    return true;
}

bool CGamePackWriter::AddFolder(const std::string& folder, std::string* error)
{
    if (!platform::os::IsFolder(folder)) {
        *error = "'" + folder + "' is not a folder";
        return false;
    }
    return AddFolderFiles(folder, std::string(), error);
}

bool CGamePackWriter::AddFolderFiles(const std::string& root, const std::string& relative, std::string* error)
{
    const std::string folder = relative.empty() ? root : root + "/" + relative;
    std::vector<platform::os::DirEntry> entries;
    // A listing that fails with ENOENT does not stop the walk; other errors do.
    if (!platform::os::ListFolder(folder, "*", &entries) && errno != ENOENT) {
        *error = "cannot list '" + folder + "': " + std::strerror(errno);
        return false;
    }
    for (const platform::os::DirEntry& entry : entries) {
        if (entry.isHidden)
            continue;
        const std::string name = relative.empty() ? entry.name : relative + "/" + entry.name;
        if (entry.isFolder) {
            // Skipping linked folders keeps a link to a parent folder from making the recursion
            // endless. Linked files are still read.
            if (!entry.isSymlink && !AddFolderFiles(root, name, error))
                return false;
            continue;
        }
        std::vector<uint8_t> bytes;
        // The first failure ends the walk, and files added before it stay in the map.
        if (!ReadWholeFile(root + "/" + name, &bytes, error) || !AddFile(core::Utf8ToWide(name), std::move(bytes), error))
            return false;
    }
    return true;
}

bool CGamePackWriter::Write(std::vector<uint8_t>* out, std::string* error) const
{
    // The sum is made in 64 bits so that an oversized pack is noticed below instead of wrapping.
    // Once the total fits 32 bits, so do the offsets and sizes cast further down.
    const uint64_t tableEnd = fs::GamePackHeader::kSize + uint64_t{fs::GamePackEntry::kSize} * m_files.size();
    uint64_t total = tableEnd;
    for (const auto& [name, bytes] : m_files)
        total += bytes.size();
    if (total > std::numeric_limits<uint32_t>::max()) {
        *error = "the pack would hold " + std::to_string(total) + " bytes, more than 4 GiB";
        return false;
    }
    // The buffer gets its final size here; the record pointer taken below stays valid because
    // nothing resizes it afterwards.
    out->assign(static_cast<size_t>(total), 0);
    fs::GamePackHeader header;
    header.magic = fs::kGamePackMagic;
    header.entryCount = static_cast<uint32_t>(m_files.size());
    header.packSize = static_cast<uint32_t>(total);
    header.charSize = fs::kGamePackCharSize;
    header.Encode(out->data());
    uint8_t* record = out->data() + fs::GamePackHeader::kSize;
    // Offsets count from the start of the pack. Files of 10, 0 and 5 bytes get tableEnd, tableEnd
    // + 10 and tableEnd + 10.
    auto offset = static_cast<uint32_t>(tableEnd);
    for (const auto& [name, bytes] : m_files) {
        const auto size = static_cast<uint32_t>(bytes.size());
        fs::GamePackEntry::Encode(KeyOf(name), size, offset, record);
        // An empty vector may have a null data pointer, which memcpy must not be given even for
        // zero bytes.
        if (size != 0)
            std::memcpy(out->data() + offset, bytes.data(), size);
        record += fs::GamePackEntry::kSize;
        offset += size;
    }
    return true;
}

bool CGamePackWriter::WriteFile(const std::string& path, std::string* error) const
{
    std::vector<uint8_t> bytes;
    return Write(&bytes, error) && WriteFileReplacing(path, bytes, error);
}

} // namespace zj::tools
