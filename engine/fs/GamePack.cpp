/*
 * Looks up files by name inside one mapped pack and hands out pointers into that mapping. Open and
 * Map both get the bytes from the file manager and pass them to Attach, which sets the entry range
 * once FindGamePackFaults reports nothing. Lookups lean on that check: FindEntry binary-searches
 * the sorted table, and MapFile turns the entry it finds into a view without a bounds test of its
 * own. Unmap drops the entry range together with the mapping, so entries and views obtained
 * earlier must not be used after it.
 */
#include "engine/fs/GamePack.h"

#include "engine/core/Log.h"
#include "engine/core/TextConversion.h"
#include "engine/fs/FileManager.h"
#include "engine/fs/Wildcard.h"

namespace zj::fs {

namespace {

constexpr const char* kChannel = "gamepack";
constexpr int kLevelError = 3;

// The name of an entry as text, "\" read as "/".
std::u16string SlashedName(const core::CKeyString& name)
{
    std::u16string text(name.GetWideText(), name.GetLength());
    for (char16_t& unit : text) {
        if (unit == u'\\')
            unit = u'/';
    }
    return text;
}

// The text of name with A to Z folded to lower case, as entries store it.
std::u16string FoldedName(const core::CKeyString& name)
{
    std::u16string text(name.GetWideText(), name.GetLength());
    for (char16_t& unit : text) {
        if (unit >= u'A' && unit <= u'Z')
            unit = static_cast<char16_t>(unit - u'A' + u'a');
    }
    return text;
}

} // namespace

CGamePack::~CGamePack()
{
    Unmap();
}

bool CGamePack::Open(const CPath& path, bool keepMapped)
{
    Unmap();
    if (!GetFileManager().MapFile(path, &m_mapping))
        return false;
    if (!Attach(path))
        return false;
    // Path and id are stored only after the pack has passed, so Map has nothing to reopen until an
    // Open has succeeded.
    m_path = path;
    m_id = MakeId(path);
    if (!keepMapped)
        Unmap();
    return true;
}

bool CGamePack::Map()
{
    if (IsMapped())
        return true;
    if (m_path.IsEmpty() || !GetFileManager().MapFile(m_path, &m_mapping))
        return false;
    // The file may have changed while it was unmapped, so the earlier verdict isn't reused and the
    // entry range is set anew.
    return Attach(m_path);
}

void CGamePack::Unmap()
{
    CDataBlock::Release(&m_mapping);
    m_entries = nullptr;
    m_entryCount = 0;
}

bool CGamePack::Attach(const CPath& path)
{
    const std::vector<std::string> faults = FindGamePackFaults(m_mapping.data, m_mapping.size);
    if (!faults.empty()) {
        core::GetLog().Write(kChannel, kLevelError, "%s is invalid", core::ToUtf8(path).c_str());
        for (const std::string& fault : faults)
            core::GetLog().Write(kChannel, kLevelError, "%s", fault.c_str());
        Unmap();
        return false;
    }
    m_entryCount = GamePackHeader::Decode(m_mapping.data).entryCount;
    m_entries = m_mapping.data + GamePackHeader::kSize;
    return true;
}

std::optional<GamePackEntry> CGamePack::FindEntry(const core::CKeyString& name) const
{
    constexpr int kWide = core::CKeyString::kWide;
    if (!IsMapped() || m_entryCount == 0 || name.GetLength() > kGamePackMaxNameLength)
        return std::nullopt;
    CGamePackName key;
    key.AssignN(kWide, name.GetData(), name.GetLength());
    // Only letters are folded; a "\" stays and does not match a stored "/". The temporary text
    // lives until the end of this statement, long enough for the copy.
    key.AssignN(kWide, FoldedName(key).data(), key.GetLength());
    key.ComputeHash(kWide);

    int64_t low = 0;
    // Signed bounds let high drop below zero: with 5 entries and a key sorting before the first,
    // middle is 2, then 0, and high becomes -1, which ends the loop.
    int64_t high = static_cast<int64_t>(m_entryCount) - 1;
    while (low <= high) {
        const int64_t middle = (low + high) / 2;
        const GamePackEntry entry = GetEntry(static_cast<uint32_t>(middle));
        if (entry.GetName().Equals(kWide, key))
            return entry;
        if (entry.GetName().Compare(kWide, key) <= 0)
            low = middle + 1;
        else
            high = middle - 1;
    }
    // The low bound is tested once more, but only while it still names an entry.
    if (low < static_cast<int64_t>(m_entryCount)) {
        const GamePackEntry entry = GetEntry(static_cast<uint32_t>(low));
        if (entry.GetName().Equals(kWide, key))
            return entry;
    }
    return std::nullopt;
}

bool CGamePack::MapFile(const core::CKeyString& name, CDataBlock* out) const
{
    const std::optional<GamePackEntry> entry = FindEntry(name);
    if (!entry || out == nullptr)
        return false;
    // Offsets count from the start of the pack, header included. Attach has already established
    // that offset plus size stays inside the mapping.
    out->data = m_mapping.data + entry->GetOffset();
    out->size = entry->GetSize();
    out->kind = kBlockMappingView;
    return true;
}

void CGamePack::FindFiles(std::vector<FileEntry>* out, std::u16string_view pattern) const
{
    if (out == nullptr)
        return;
    std::u16string slashed(pattern);
    for (char16_t& unit : slashed) {
        if (unit == u'\\')
            unit = u'/';
    }
    for (uint32_t i = 0; i < m_entryCount; ++i) {
        std::u16string name = SlashedName(GetEntry(i).GetName());
        if (MatchWildcard(name, slashed))
            out->push_back(FileEntry{CPath(std::move(name), 0), 0});
    }
}

CGamePackId CGamePack::MakeId(const CPath& path)
{
    const std::string name = core::WideToAnsi(path.GetFileName().GetText());
    CGamePackId id;
    id.AssignN(core::CKeyString::kNarrow, name.data(), name.size());
    id.ComputeHash(core::CKeyString::kNarrow);
    return id;
}

} // namespace zj::fs
