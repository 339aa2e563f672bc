/*
 * Turns a binary package or an XML entry list into live assets and takes them back again. Parsing
 * checks the tables and makes one entry per asset; Load or repeated UpdateStep calls then pass
 * descriptions and data to the create callback, and Release or further steps undo this through the
 * package host. These paths share m_state, which gives the direction, m_current, which marks how
 * far a stepwise operation has come, and m_loadCount, which decides when unloading begins. A
 * package from a file is mapped before its assets load and unmapped after they are unloaded.
 */
#include "engine/res/Package.h"

#include "engine/core/GlobalKeys.h"
#include "engine/core/Log.h"
#include "engine/core/TextConversion.h"
#include "engine/fs/FileAccessList.h"
#include "engine/res/Collection.h"
#include "engine/res/PackageHost.h"
#include "engine/res/XmlAssetDesc.h"

namespace zj::res {

namespace {

using zj::core::CKeyString;
using zj::core::Result;
namespace pf = package_format;

void LogEntry(const char* message, const CKeyString& id)
{
    zj::core::GetLog().Write("res", 3, message, id.GetText());
}

// Subtracting only after the first test avoids overflow: with size 100, at 96 and count 4 fit,
// while at 98 leaves 2 bytes and the same count is refused.
bool Fits(uint64_t at, uint64_t count, size_t size)
{
    return at <= size && count <= size - at;
}

const CAssetKey& RootName()
{
    static const CAssetKey root("package");
    return root;
}

} // namespace

CPackage::CPackage(const CKeyString& profile, zj::fs::CPath sourcePath) : m_sourcePath(std::move(sourcePath))
{
    CopyKey(m_requestedProfile, profile);
}

CPackage::~CPackage()
{
    // The release has to come first, because UnloadEntry reads types and ids from the entries. The
    // data goes last, since the blocks handed out are views into it.
    if (m_entries != nullptr)
        Release(true, false);
    m_entries.reset();
    if (m_data.data != nullptr)
        zj::fs::CDataBlock::Release(&m_data);
}

std::unique_ptr<CPackage> CreatePackage(const CKeyString& profile, const zj::fs::CPath& sourcePath)
{
    return std::make_unique<CPackage>(profile, sourcePath);
}

const CKeyString& CPackage::GetId() const
{
    return m_entries != nullptr ? m_entries->GetId() : EmptyKey();
}

const CKeyString& CPackage::GetSelectedProfile() const
{
    if (m_profile < 0 || static_cast<size_t>(m_profile) >= m_layout.profiles.size())
        return EmptyKey();
    return m_layout.profiles[static_cast<size_t>(m_profile)];
}

std::string CPackage::Name() const
{
    // Parse clears m_path and LoadFromFile sets it only after success, so messages logged during
    // parsing need the path being loaded.
    if (!m_loadingPath.IsEmpty())
        return zj::core::ToUtf8(m_loadingPath);
    if (!m_path.IsEmpty())
        return zj::core::ToUtf8(m_path);
    if (m_layout.id.GetLength() != 0)
        return std::string(KeyText(m_layout.id));
    return "(memory)";
}

Result CPackage::Damaged(const std::string& what) const
{
    zj::core::GetLog().Write("res", 3, "Package '%s' is damaged: %s", Name().c_str(), what.c_str());
    return zj::core::kErrorInvalidData;
}

Result CPackage::ReadTables(const uint8_t* data, size_t size)
{
    // The tables are read into a local layout that replaces m_layout only when the whole read
    // succeeds. From a damaged package just the id is taken over, so that Damaged can name it.
    pf::CLayout layout;
    std::string fault;
    switch (pf::ReadLayout(data, size, &layout, &fault)) {
    case pf::LayoutStatus::kOk:
        break;
    case pf::LayoutStatus::kNull:
        return zj::core::kErrorNull;
    case pf::LayoutStatus::kWrongMagic:
        zj::core::GetLog().Write("res", 3, "Package has wrong magic");
        return zj::core::kErrorInvalidData;
    // An empty package is logged at a milder level and answered with a notice, but callers compare
    // with kResultOk and so refuse it too.
    case pf::LayoutStatus::kEmpty:
        zj::core::GetLog().Write("res", 2, "Package '%s' is empty", layout.id.GetText());
        return zj::core::kNoticeEmpty;
    case pf::LayoutStatus::kNoProfile:
        zj::core::GetLog().Write("res", 2, "Package '%s' does not contains requested profile", layout.id.GetText());
        return zj::core::kErrorOwnerNotFound;
    case pf::LayoutStatus::kDamaged:
        m_layout.id = layout.id;
        return Damaged(fault);
    }
    m_layout = std::move(layout);
    return zj::core::kResultOk;
}

// Tries the requested name among the profiles, then as an alias, then falls back to the first
// profile. With profiles A and B and an alias C for B, a request for C selects 1 and a request for
// D selects 0. An alias is followed once, so its target must be a profile name. Index 0 exists
// because ReadLayout refuses a package without profiles.
void CPackage::SelectProfile()
{
    const auto find = [this](const CKeyString& name) -> int32_t {
        for (size_t p = 0; p < m_layout.profiles.size(); ++p) {
            if (m_layout.profiles[p].Equals(kNarrow, name))
                return static_cast<int32_t>(p);
        }
        return -1;
    };
    m_profile = find(m_requestedProfile);
    if (m_profile >= 0)
        return;
    for (const auto& [alias, target] : m_layout.aliases) {
        if (alias.Equals(kNarrow, m_requestedProfile)) {
            m_profile = find(target);
            break;
        }
    }
    if (m_profile < 0)
        m_profile = 0; // a package never fails for an unknown profile
}

Result CPackage::Parse(const zj::fs::CDataBlock& block)
{
    // Until the tables pass, the package counts as having no data. With the path cleared it is
    // treated as held in memory; LoadFromFile sets the path again afterwards.
    m_state = kStateNoData;
    m_path = zj::fs::CPath();
    m_header = nullptr;
    m_profile = -1;
    if (block.data == nullptr)
        return zj::core::kErrorNull;
    const Result checked = ReadTables(block.data, block.size);
    if (checked != zj::core::kResultOk)
        return checked;
    m_entries = std::make_unique<CXmlPackage>(RootName(), zj::fs::CDataBlock());
    SelectProfile();
    // The previous block is let go only now that the new one is accepted. When the same memory is
    // parsed again it must stay, because m_header is about to point into it.
    if (m_data.data != nullptr && m_data.data != block.data)
        zj::fs::CDataBlock::Release(&m_data);
    m_data = block;
    m_header = m_data.data;
    m_entries->SetId(m_layout.id);
    // Entry i stands for asset slot i, whichever profile is selected. LoadAssetAt fills in its
    // type and id when the asset is created.
    for (uint32_t i = 0; i < m_layout.assetCount; ++i)
        m_entries->GetEntries().push_back(std::make_shared<CBinAssetPackageEntry>());
    m_state = kStateRegistered;
    return zj::core::kResultOk;
}

Result CPackage::LoadFromFile(const zj::fs::CPath& path)
{
    m_state = kStateNoData;
    zj::fs::CDataBlock block;
    if (!zj::fs::GetDefaultFileAccessList().MapFile(path, &block)) {
        zj::core::GetLog().Write("res", 3, "CPackage: can not map package: %s", zj::core::ToUtf8(path).c_str());
        return zj::core::kErrorNotMapped;
    }
    m_loadingPath = path;
    const Result result = Parse(block);
    m_loadingPath = zj::fs::CPath();
    if (result != zj::core::kResultOk) {
        // Parse takes the block over only on success, so after a failure the mapping is still
        // owned here.
        zj::fs::CDataBlock::Release(&block);
        return result;
    }
    // The path must be set before UnmapData, which lets a mapping go only when there is a path to
    // map it from again.
    m_path = path;
    UnmapData();
    return result;
}

Result CPackage::ParseXml(const zj::fs::CDataBlock* block)
{
    if (block == nullptr || block->data == nullptr)
        return zj::core::kErrorNull;
    m_state = kStateNoData;
    m_entries = std::make_unique<CXmlPackage>(RootName(), *block);
    if (m_entries->GetEntries().empty())
        return zj::core::kNoticeEmpty;
    m_state = kStateRegistered;
    return zj::core::kResultOk;
}

Result CPackage::MapData()
{
    // A package that is already mapped, or that has no file behind it, needs no work and counts as
    // success.
    if (m_header != nullptr || m_path.IsEmpty())
        return zj::core::kResultOk;
    zj::fs::CDataBlock block;
    if (!zj::fs::GetDefaultFileAccessList().MapFile(m_path, &block)) {
        zj::core::GetLog().Write("res", 3, "CPackage: can not map package: %s", zj::core::ToUtf8(m_path).c_str());
        return zj::core::kErrorNotMapped;
    }
    // The file may have changed since it was registered: check it again.
    Result result = ReadTables(block.data, block.size);
    // The entries were made for the registered asset count and their positions serve as slot
    // indexes, so a file with another count cannot be matched to them.
    if (result == zj::core::kResultOk && m_layout.assetCount != EntryCount())
        result = Damaged("asset count changed since registration");
    if (result != zj::core::kResultOk) {
        zj::fs::CDataBlock::Release(&block);
        // Each table failure becomes invalid data here, even the notice ReadTables gives for a
        // file that has since become empty.
        return zj::core::kErrorInvalidData;
    }
    m_data = block;
    m_header = m_data.data;
    // The requested name may have changed while the file was unmapped, and the profiles may be in
    // another order, so the index is looked up again.
    SelectProfile();
    return zj::core::kResultOk;
}

void CPackage::UnmapData()
{
    // A new profile name waits until this point, so that m_requestedProfile does not change under
    // a package from a file while its assets are loaded.
    if (m_pendingProfile.GetLength() != 0) {
        m_requestedProfile = m_pendingProfile;
        m_pendingProfile.Clear(kNarrow);
    }
    if (!m_path.IsEmpty()) {
        m_header = nullptr;
        if (m_data.data != nullptr)
            zj::fs::CDataBlock::Release(&m_data);
    }
}

Result CPackage::SetProfile(const CKeyString& profile)
{
    if (m_state == kStateNoData)
        return zj::core::kErrorNotAvailable;
    if (profile.GetLength() != 0)
        CopyKey(m_pendingProfile, profile);
    else
        m_pendingProfile = zj::core::kDefaultProfileName;
    if (IsBinary() && m_state == kStateRegistered) {
        // This moves the pending name into m_requestedProfile, which SelectProfile reads, so the
        // two calls cannot be swapped.
        UnmapData();
        // A package held in memory selects at once; one from a file at its next mapping.
        if (m_header != nullptr)
            SelectProfile();
    }
    return zj::core::kResultOk;
}

// Collects the blobs of a slot up to the first unused one. Each blob is a 4-byte length followed
// by its bytes: with the data area at 1000 and a blob offset of 20, the length is read at 1020 and
// the block starts at 1024. The 64-bit sum keeps large offsets from wrapping. The blocks are
// views, valid only while the package data stays mapped. After a failure data may hold the earlier
// blocks, and the callers discard it.
Result CPackage::DataBlocks(const pf::CAssetSlot& slot, CAssetData* data, std::string* fault) const
{
    for (uint32_t j = 0; j < CAssetData::kMaxBlocks; ++j) {
        if (slot.blobs[j] == pf::kNoBlob)
            break;
        const uint64_t at = uint64_t{m_layout.dataArea} + slot.blobs[j];
        if (!Fits(at, 4, m_data.size)) {
            *fault = "data blob " + std::to_string(j + 1) + " past the end";
            return zj::core::kErrorInvalidData;
        }
        const uint32_t count = CRecordReader(m_header, m_data.size).U32(static_cast<size_t>(at));
        if (!Fits(at + 4, count, m_data.size)) {
            *fault = "data blob " + std::to_string(j + 1) + " runs past the end";
            return zj::core::kErrorInvalidData;
        }
        data->blocks[j] = zj::fs::CDataBlock{m_header + at + 4, count, zj::fs::kBlockMappingView};
        data->blockCount = j + 1;
    }
    return zj::core::kResultOk;
}

Result CPackage::LoadAssetAt(const CreateCallback& callback, size_t position, uint32_t index)
{
    // The slot index and the entry position are checked separately, since a caller may load an
    // asset into an entry at another position.
    if (m_header == nullptr || m_profile < 0 || index >= m_layout.assetCount || position >= EntryCount())
        return zj::core::kErrorAssetNotFound;
    const pf::CAssetSlot slot =
        pf::ReadAssetSlot(m_header, m_data.size, m_layout, static_cast<uint32_t>(m_profile), index);
    const std::string asset = "asset " + std::to_string(index) + ": ";
    const uint64_t info = uint64_t{m_layout.infoArea} + slot.info;
    // Only the part up to the end of the type name is checked at first. The full record size
    // depends on the description class, which the type name selects.
    if (!Fits(info, pf::kRecordTypeEnd, m_data.size))
        return Damaged(asset + "info record past the end");
    CAssetKey type;
    CRecordReader reader(m_header + info, pf::kRecordTypeEnd);
    if (!reader.Key(pf::kTypeAt, type))
        return Damaged(asset + "type name: " + reader.GetFault());

    IPackageHost* host = GetPackageHost();
    CXmlAssetDesc* desc = host != nullptr ? host->CreateDescription(type, m_requestedProfile) : nullptr;
    if (desc == nullptr) {
        zj::core::GetLog().Write("res", 3, "Package '%s': no description for type '%s' of asset %u", Name().c_str(),
                                 type.GetText(), index);
        return zj::core::kErrorAssetNotFound;
    }
    if (!Fits(info, desc->GetDescSize(), m_data.size)) {
        ReleaseAssetDesc(desc);
        return Damaged(asset + "info record runs past the end");
    }
    std::string fault;
    const bool decoded = desc->DecodeRecord(m_header + info, m_data.size - info, &fault);
    auto data = std::make_unique<CAssetData>();
    if (decoded)
        DataBlocks(slot, data.get(), &fault);
    if (!decoded || !fault.empty()) {
        // Once decoding has run, the description is disposed of explicitly, because
        // ReleaseAssetDesc keeps those of binary packages. A fault text also stands for a failed
        // DataBlocks call, whose result is not looked at above.
        DisposeDecodedDesc(desc);
        return Damaged(asset + fault);
    }
    const Result result = callback(desc, std::move(data));
    auto& entry = static_cast<CBinAssetPackageEntry&>(*m_entries->GetEntries()[position]);
    // A refused asset (a duplicate id is another package's asset) records nothing that
    // its unloading would release.
    const bool created = result == zj::core::kResultOk;
    entry.SetType(created ? &desc->GetType() : nullptr);
    entry.SetId(created ? &desc->GetId() : nullptr);
    // The entry holds the description even when the callback refused the asset; UnloadEntry drops
    // it.
    entry.HoldDescription(desc);
    return result;
}

Result CPackage::GetAssetData(const CKeyString& id, std::unique_ptr<CAssetData>* out, const CXmlAssetDesc*)
{
    if (m_state != kStateLoaded)
        return zj::core::kErrorNotAvailable;
    const auto& entries = m_entries->GetEntries();
    // The position of the matching entry doubles as the slot index, so an id found at position 3
    // reads slot 3 of the selected profile.
    size_t index = 0;
    while (index < entries.size() && !entries[index]->GetId().Equals(kNarrow, id))
        ++index;
    if (index == entries.size())
        return zj::core::kErrorAssetNotFound;
    if (m_header == nullptr || m_profile < 0)
        return zj::core::kErrorNull;
    if (index >= m_layout.assetCount)
        return zj::core::kErrorAssetNotFound;
    const pf::CAssetSlot slot = pf::ReadAssetSlot(m_header, m_data.size, m_layout, static_cast<uint32_t>(m_profile),
                                                  static_cast<uint32_t>(index));
    auto data = std::make_unique<CAssetData>();
    std::string fault;
    if (DataBlocks(slot, data.get(), &fault) != zj::core::kResultOk)
        return Damaged("asset " + std::to_string(index) + ": " + fault);
    *out = std::move(data);
    return zj::core::kResultOk;
}

// An XML entry names just an id and a collection. The collection supplies the type and profile,
// the host makes a description from them, and the collection then loads the data for it. Each
// failure is logged and ends this entry alone.
void CPackage::LoadXmlEntry(const CreateCallback& callback, size_t position)
{
    IAssetPackageEntry& entry = *m_entries->GetEntries()[position];
    const CKeyString& id = entry.GetId();
    if (entry.GetCollection().GetLength() == 0) {
        LogEntry("Collection field for asset '%s' does not set", id);
        return;
    }
    IPackageHost* host = GetPackageHost();
    const std::shared_ptr<CCollection> collection =
        host != nullptr ? host->FindCollection(entry.GetCollection()) : nullptr;
    if (collection == nullptr) {
        LogEntry("Can not find collection for asset '%s'", id);
        return;
    }
    CAssetKey type;
    CAssetKey profile;
    if (collection->GetAssetTypeAndProfile(id, &type, &profile) != zj::core::kResultOk) {
        LogEntry("Can not get type for asset '%s'", id);
        return;
    }
    // The host cannot be null here, because without one no collection would have been found.
    CXmlAssetDesc* desc = host->CreateDescription(type, profile);
    std::unique_ptr<CAssetData> data;
    if (desc == nullptr || collection->LoadAssetData(id, &data, desc) != zj::core::kResultOk) {
        LogEntry("Can not get asset data for '%s'", id);
        ReleaseAssetDesc(desc);
        return;
    }
    // Only a created asset keeps a type, which its unloading releases it by.
    const bool created = callback(desc, std::move(data)) == zj::core::kResultOk;
    entry.SetType(created ? &type : nullptr);
}

// Results of single assets are not passed on, so one that fails does not stop the rest, and the
// package still reaches the loaded state.
void CPackage::LoadEntry(size_t position)
{
    if (IsBinary())
        LoadAssetAt(m_callback, position, static_cast<uint32_t>(position));
    else
        LoadXmlEntry(m_callback, position);
}

void CPackage::UnloadEntry(size_t position)
{
    IAssetPackageEntry& entry = *m_entries->GetEntries()[position];
    IPackageHost* host = GetPackageHost();
    // An asset that never got a type was never created.
    if (host != nullptr && entry.GetType().GetLength() != 0)
        host->ReleaseResource(entry.GetType(), entry.GetId());
    if (!IsBinary())
        return;
    auto& binary = static_cast<CBinAssetPackageEntry&>(entry);
    binary.DropDescription();
    // Clearing comes last because ReleaseResource above needs both type and id. The next load of
    // the file fills them in again, possibly from another profile.
    if (IsFromFile()) {
        binary.SetId(nullptr);
        binary.SetType(nullptr);
    }
}

Result CPackage::Load(const CreateCallback& callback, bool incremental)
{
    if (!callback)
        return zj::core::kErrorNotAvailable;
    // A package already held just gains an owner. The exception is an immediate load while a
    // stepwise one is running: it goes on and finishes the remaining entries, so a count of 1
    // becomes 2 and the state becomes loaded.
    if (m_loadCount != 0 && !(m_state == kStateLoading && !incremental)) {
        ++m_loadCount;
        return zj::core::kResultOk;
    }
    if (!IsBinary() && (m_entries == nullptr || m_state == kStateNoData))
        return zj::core::kNoticeEmpty;
    if (IsBinary()) {
        const Result mapped = MapData();
        if (mapped != zj::core::kResultOk)
            return mapped;
    }
    const size_t count = EntryCount();
    if (m_state == kStateUnloading && m_current == count) {
        // Nothing was unloaded yet: the unloading is cancelled.
        ++m_loadCount;
        m_state = kStateLoaded;
        return zj::core::kResultOk;
    }
    // Entries below m_current are already loaded in both stepwise states. If unloading 10 entries
    // has come down to 6, entries 0 to 5 are still there and loading resumes with 6.
    const size_t start = m_state == kStateLoading || m_state == kStateUnloading ? m_current : 0;
    // Only the bookkeeping is done here and UpdateStep loads the entries. The owner is counted
    // from the start, so a Release during loading can turn it around.
    if (incremental && (m_state == kStateRegistered || m_state == kStateUnloading)) {
        ++m_loadCount;
        m_current = start;
        m_callback = callback;
        m_state = kStateLoading;
        return zj::core::kResultOk;
    }
    m_callback = callback;
    for (size_t position = start; position < count; ++position)
        LoadEntry(position);
    m_current = count;
    ++m_loadCount;
    m_state = kStateLoaded;
    return zj::core::kResultOk;
}

// Loading counts m_current up and unloading counts it down, so a change of direction halfway needs
// no adjustment. The state changes in the same step as the last entry: with 3 entries, the third
// call already leaves the package loaded.
void CPackage::UpdateStep()
{
    if (m_state == kStateLoading) {
        if (m_current < EntryCount())
            LoadEntry(m_current++);
        if (m_current >= EntryCount())
            m_state = kStateLoaded;
    } else if (m_state == kStateUnloading) {
        if (m_current > 0)
            UnloadEntry(--m_current);
        if (m_current == 0) {
            m_state = kStateRegistered;
            if (IsFromFile())
                UnmapData();
        }
    }
}

void CPackage::CompletePendingOperation()
{
    const int32_t pending = m_state;
    if (pending != kStateLoading && pending != kStateUnloading)
        return;
    // The loop ends when UpdateStep leaves the state it started in, which happens at the last
    // entry in either direction.
    while (m_state == pending)
        UpdateStep();
}

Result CPackage::Release(bool force, bool incremental)
{
    if (m_entries == nullptr)
        return zj::core::kNoticeEmpty;
    // Setting the count to 1 makes the decrement below reach zero whatever the number of owners. A
    // package being unloaded already has a count of 0 and would otherwise be turned away; this way
    // its remaining entries are unloaded at once.
    if (force && (m_loadCount != 0 || m_state == kStateUnloading))
        m_loadCount = 1;
    if (m_loadCount == 0)
        return zj::core::kErrorNotAvailable;
    if (--m_loadCount != 0)
        return zj::core::kNoticeStillInUse;
    if (incremental && m_state == kStateLoaded) {
        m_current = EntryCount();
        m_state = kStateUnloading;
        return zj::core::kResultOk;
    }
    if (incremental && m_state == kStateLoading) {
        m_state = kStateUnloading; // unloading goes back from where loading stopped
        return zj::core::kResultOk;
    }
    // Only the entries that are loaded are released.
    const size_t loaded = m_state == kStateLoaded ? EntryCount() : m_current;
    // When a stepwise operation is cut short with m_current at 4, positions 0 to 3 are unloaded.
    for (size_t position = 0; position < loaded && position < EntryCount(); ++position)
        UnloadEntry(position);
    m_current = 0;
    if (IsFromFile())
        UnmapData();
    m_state = kStateRegistered;
    return zj::core::kResultOk;
}

} // namespace zj::res
