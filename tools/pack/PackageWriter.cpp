/*
 * Collects profiles, assets and aliases in memory and lays them out as one binary package. The Add
 * calls only store what they get, and an asset always goes to the profile added last, so that
 * profile has to come first. Write runs Check, works out where each area starts from the collected
 * counts and sizes, fills the header and tables in place, then appends records and blobs.
 * WriteFile puts the same bytes on disk. Both leave the collected content unchanged, so they can
 * be called again.
 */
#include "tools/pack/PackageWriter.h"

#include "engine/core/TextConversion.h"
#include "engine/fs/FileManager.h"
#include "engine/res/PackageFormat.h"
#include "engine/res/RecordCodec.h"
#include "engine/res/XmlAssetDesc.h"
#include "tools/pack/FileOutput.h"

#include <cstring>

namespace zj::tools {

namespace {

namespace pf = zj::res::package_format;
using zj::res::kKeyRecordSize;

// The messages in Check spell this number out, so they have to change with it.
constexpr size_t kMaxNameBytes = 87;
// Offsets and sizes are stored in 32 bits, so this is the largest package size Write accepts.
constexpr uint64_t kMaxFileSize = 0xFFFFFFFFu;

// Counts bytes, not characters, and lets an empty name pass.
bool FitsName(const std::string& name)
{
    return name.size() <= kMaxNameBytes;
}

// A key string record of name at offset at of bytes.
void PutName(std::vector<uint8_t>& bytes, size_t at, const std::string& name)
{
    uint8_t record[kKeyRecordSize];
    zj::res::CRecordWriter writer(record, sizeof(record));
    writer.PutKey(0, zj::res::MakeKey(name));
    // The vector is not grown here: a whole key record must already fit at this offset.
    std::memcpy(bytes.data() + at, record, sizeof(record));
}

// Stores the low byte first, so 0x01020304 becomes 04 03 02 01. The four bytes must already exist
// in the vector.
void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// The two vectors must be different objects, because inserting a vector's own range into itself is
// undefined.
void Append(std::vector<uint8_t>& bytes, const std::vector<uint8_t>& more)
{
    bytes.insert(bytes.end(), more.begin(), more.end());
}

} // namespace

void CPackageWriter::AddProfile(std::string name)
{
    m_profiles.push_back(CProfile{std::move(name), {}});
}

void CPackageWriter::AddAsset(const zj::res::CXmlAssetDesc& desc, std::vector<std::vector<uint8_t>> blobs)
{
    // The record is encoded during the call, so later changes to the description do not reach the
    // package.
    AddAssetRecord(desc.EncodeRecord(), std::move(blobs));
}

void CPackageWriter::AddAssetRecord(std::vector<uint8_t> record, std::vector<std::vector<uint8_t>> blobs)
{
    // There is no profile to hold the asset and no return value to say so. The flag makes every
    // later Write fail, even if a profile is added afterwards.
    if (m_profiles.empty()) {
        m_assetBeforeProfile = true;
        return;
    }
    m_profiles.back().assets.push_back(CAsset{std::move(record), std::move(blobs)});
}

void CPackageWriter::AddAlias(std::string alias, std::string profile)
{
    m_aliases.emplace_back(std::move(alias), std::move(profile));
}

// Stops at the first broken rule and puts its reason in *error, which must not be null on failure.
// The test for no profile has to stay ahead of the call to front().
bool CPackageWriter::Check(std::string* error) const
{
    const auto fail = [error](const std::string& why) {
        *error = why;
        return false;
    };
    if (!FitsName(m_id))
        return fail("package id '" + m_id + "' is longer than 87 bytes");
    if (m_assetBeforeProfile)
        return fail("an asset was added before any profile");
    if (m_profiles.empty())
        return fail("no profile");
    // The header stores the profile count in one byte and the asset count in two.
    if (m_profiles.size() > pf::kMaxProfiles)
        return fail("more than 255 profiles");
    const size_t count = m_profiles.front().assets.size();
    if (count == 0)
        return fail("no asset");
    if (count > pf::kMaxAssets)
        return fail("more than 65535 assets");
    for (const CProfile& profile : m_profiles) {
        if (!FitsName(profile.name))
            return fail("profile name '" + profile.name + "' is longer than 87 bytes");
        // One asset count serves the whole package: it sets the size of each profile's table, and
        // Write indexes every profile up to it.
        if (profile.assets.size() != count)
            return fail("profile '" + profile.name + "' has another asset count than the first profile");
        for (const CAsset& asset : profile.assets) {
            // Write overwrites the package field inside each record, so the record must be long
            // enough to contain it.
            if (asset.record.size() < zj::res::CXmlAssetDesc::kBaseRecordSize)
                return fail("a description record is shorter than the base record");
            // A table slot has room for two blob offsets.
            if (asset.blobs.size() > 2)
                return fail("an asset has more than two data blobs");
        }
    }
    // Only lengths are checked here; an alias may name a profile that the package does not hold.
    for (const auto& [alias, target] : m_aliases) {
        if (!FitsName(alias) || !FitsName(target))
            return fail("alias '" + alias + "' or its profile is longer than 87 bytes");
    }
    return true;
}

bool CPackageWriter::Write(std::vector<uint8_t>* out, std::string* error) const
{
    if (!Check(error))
        return false;
    const uint64_t count = m_profiles.front().assets.size();
    const uint64_t tableEnd = pf::kHeaderSize + m_profiles.size() * pf::ProfileSize(count);
    // Without aliases even the alias count is left out, and the info records follow the profile
    // table directly.
    const uint64_t infoArea = tableEnd + (m_aliases.empty() ? 0 : pf::kAliasCountSize + m_aliases.size() * pf::kAliasSize);
    uint64_t infoSize = 0;
    uint64_t dataSize = 0;
    for (const CProfile& profile : m_profiles) {
        for (const CAsset& asset : profile.assets) {
            infoSize += asset.record.size();
            // Each blob is stored behind a 4-byte size, so a 4-byte blob takes 8 bytes.
            for (const auto& blob : asset.blobs)
                dataSize += 4 + blob.size();
        }
    }
    const uint64_t dataArea = infoArea + infoSize;
    // The sum is made in 64 bits before anything is narrowed, so the 32-bit casts below cannot cut
    // off a value.
    if (dataArea + dataSize > kMaxFileSize) {
        *error = "the package would pass 4 GiB";
        return false;
    }

    // Sized up to the info area so that the header and tables can be written in place; bytes not
    // set below stay zero.
    std::vector<uint8_t> bytes(static_cast<size_t>(infoArea), 0);
    std::memcpy(bytes.data(), pf::kMagic, sizeof(pf::kMagic));
    PutU32(bytes, pf::kInfoAreaAt, static_cast<uint32_t>(infoArea));
    PutU32(bytes, pf::kDataAreaAt, static_cast<uint32_t>(dataArea));
    PutName(bytes, pf::kIdAt, m_id);
    // Low byte first: 300 assets give 0x2C, then 0x01.
    bytes[pf::kAssetCountAt] = static_cast<uint8_t>(count);
    bytes[pf::kAssetCountAt + 1] = static_cast<uint8_t>(count >> 8);
    bytes[pf::kProfileCountAt] = static_cast<uint8_t>(m_profiles.size());
    // Flags set by the caller win over the aliases, but the alias table is still written whenever
    // there are aliases.
    bytes[pf::kFlagsAt] = m_flags.value_or(m_aliases.empty() ? 0 : pf::kFlagAliases);

    std::vector<uint8_t> info;
    std::vector<uint8_t> data;
    for (size_t p = 0; p < m_profiles.size(); ++p) {
        PutName(bytes, static_cast<size_t>(pf::kHeaderSize + p * pf::ProfileSize(count)), m_profiles[p].name);
        for (size_t i = 0; i < count; ++i) {
            const CAsset& asset = m_profiles[p].assets[i];
            const auto slot = static_cast<size_t>(pf::AssetSlotAt(count, p, i));
            // Offsets in a slot count from the start of the info or data area, not from the start
            // of the file.
            PutU32(bytes, slot, static_cast<uint32_t>(info.size()));
            const size_t recordAt = info.size();
            Append(info, asset.record);
            std::vector<uint8_t> packageName(kKeyRecordSize);
            PutName(packageName, 0, m_id);
            // Patches the copy in info, so the stored asset keeps its record as it was given.
            std::memcpy(info.data() + recordAt + pf::kRecordPackageAt, packageName.data(), kKeyRecordSize);
            for (size_t j = 0; j < 2; ++j) {
                // A blob that was not given gets the marker, while one given with no bytes gets a
                // real offset and a size of 0.
                if (j >= asset.blobs.size()) {
                    PutU32(bytes, slot + 4 + 4 * j, pf::kNoBlob);
                    continue;
                }
                // The offset leads to the size in front of the blob. After a first blob of 4 bytes
                // at 0, the next one starts at 8.
                PutU32(bytes, slot + 4 + 4 * j, static_cast<uint32_t>(data.size()));
                const size_t countAt = data.size();
                data.resize(countAt + 4);
                PutU32(data, countAt, static_cast<uint32_t>(asset.blobs[j].size()));
                Append(data, asset.blobs[j]);
            }
        }
    }
    if (!m_aliases.empty()) {
        const auto at = static_cast<size_t>(tableEnd);
        PutU32(bytes, at, static_cast<uint32_t>(m_aliases.size()));
        for (size_t a = 0; a < m_aliases.size(); ++a) {
            const size_t entry = at + pf::kAliasCountSize + a * pf::kAliasSize;
            PutName(bytes, entry, m_aliases[a].first);
            PutName(bytes, entry + kKeyRecordSize, m_aliases[a].second);
        }
    }
    // This order has to match infoArea and dataArea in the header.
    Append(bytes, info);
    Append(bytes, data);
    *out = std::move(bytes);
    return true;
}

bool CPackageWriter::WriteFile(const zj::fs::CPath& path, std::string* error) const
{
    std::vector<uint8_t> bytes;
    if (!Write(&bytes, error))
        return false;
    // A relative path means the file manager's current folder, as for every other file.
    const zj::fs::CPath target =
        path.IsRelative() ? zj::fs::GetFileManager().GetCurrentFolder().Join(path.GetText()) : path;
    return WriteFileReplacing(zj::core::ToUtf8(target), bytes, error);
}

} // namespace zj::tools
