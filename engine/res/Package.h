#pragma once

#include "engine/core/ResultCodes.h"
#include "engine/fs/DataBlock.h"
#include "engine/fs/Path.h"
#include "engine/res/AssetData.h"
#include "engine/res/KeyStringValue.h"
#include "engine/res/PackageFormat.h"
#include "engine/res/XmlPackage.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace zj::res {

class CXmlAssetDesc;

// Creates the resource of one asset from its description and data; the resource
// manager passes its CreateResource. The description is released with ReleaseAssetDesc
// (which keeps those of binary packages); the data belongs to the callee.
using CreateCallback = std::function<zj::core::Result(CXmlAssetDesc* desc, std::unique_ptr<CAssetData> data)>;

// A package of assets in memory: a binary package (mapped from a file, or memory handed
// in) or the entry list of an XML package. It loads its assets through the create
// callback, all at once or one per UpdateStep, counts the owners that hold it loaded and
// unloads the assets again through the package host's factories.
//
// States: -1 no data, 0 registered, 1 loaded, 2 loading, 3 unloading. A package from a
// file is mapped only in states 1 to 3. Its data is checked before use: a damaged table
// refuses the package, a damaged asset fails alone; nothing is ever written into it.
class CPackage {
public:
    enum State : int32_t {
        kStateNoData = -1,
        kStateRegistered = 0,
        kStateLoaded = 1,
        kStateLoading = 2,
        kStateUnloading = 3,
    };

    // profile: the profile to select; sourcePath is kept as given.
    CPackage(const zj::core::CKeyString& profile, zj::fs::CPath sourcePath);
    // Releases the assets (forced), then the entries and the data.
    virtual ~CPackage();
    CPackage(const CPackage&) = delete;
    CPackage& operator=(const CPackage&) = delete;

    // Maps the file through the default access list, parses it and lets the mapping go
    // again; the path is kept for later loads. kErrorNotMapped when it cannot be mapped.
    virtual zj::core::Result LoadFromFile(const zj::fs::CPath& path);
    // Parses a binary package held in block. On success the package keeps the block (and
    // releases it by its kind at destruction); on failure it stays the caller's.
    virtual zj::core::Result Parse(const zj::fs::CDataBlock& block);
    // The data blocks of a loaded asset (views into the package's data).
    virtual zj::core::Result GetAssetData(const zj::core::CKeyString& id, std::unique_ptr<CAssetData>* out,
                                          const CXmlAssetDesc* desc);
    // Selects profile ("__default_profile" when empty) now when the package is not
    // loaded; a loaded package from a file switches after its next unload.
    virtual zj::core::Result SetProfile(const zj::core::CKeyString& profile);
    // Creates asset index of the selected profile into entry position through callback.
    virtual zj::core::Result LoadAssetAt(const CreateCallback& callback, size_t position, uint32_t index);
    // Maps the file again when it is not mapped (binary packages from a file).
    virtual zj::core::Result MapData();
    // Applies a pending profile; a package from a file lets its mapping go.
    virtual void UnmapData();

    // Replaces the entries by those of an XML package text.
    zj::core::Result ParseXml(const zj::fs::CDataBlock* block);

    zj::core::Result Load(const CreateCallback& callback, bool incremental);
    // One asset loaded (state 2) or unloaded (state 3).
    void UpdateStep();
    // Finishes the loading or unloading in progress.
    void CompletePendingOperation();
    // Gives one load back; the last one unloads (incrementally, or at once).
    zj::core::Result Release(bool force, bool incremental);

    // The package id; empty before parsing.
    const zj::core::CKeyString& GetId() const;
    int32_t GetState() const { return m_state; }
    uint32_t GetLoadCount() const { return m_loadCount; }
    bool IsFromFile() const { return !m_path.IsEmpty(); }
    bool IsMapped() const { return m_header != nullptr; }
    const zj::fs::CPath& GetPath() const { return m_path; }
    const zj::fs::CPath& GetSourcePath() const { return m_sourcePath; }
    const zj::core::CKeyString& GetRequestedProfile() const { return m_requestedProfile; }
    // The name of the selected profile of a binary package; empty otherwise.
    const zj::core::CKeyString& GetSelectedProfile() const;
    // Null before parsing.
    const CXmlPackage* GetEntries() const { return m_entries.get(); }

private:
    bool IsBinary() const { return m_header != nullptr || !m_path.IsEmpty(); }
    size_t EntryCount() const { return m_entries != nullptr ? m_entries->GetEntries().size() : 0; }
    // Reads and checks the tables of size bytes at data, logging what is wrong.
    zj::core::Result ReadTables(const uint8_t* data, size_t size);
    void SelectProfile();
    zj::core::Result DataBlocks(const package_format::CAssetSlot& slot, CAssetData* data, std::string* fault) const;
    void LoadEntry(size_t position);
    void LoadXmlEntry(const CreateCallback& callback, size_t position);
    void UnloadEntry(size_t position);
    zj::core::Result Damaged(const std::string& what) const;
    // The path, else the id, for messages.
    std::string Name() const;

    const uint8_t* m_header = nullptr;
    zj::fs::CDataBlock m_data;
    int32_t m_profile = -1; // selected profile index
    package_format::CLayout m_layout;
    zj::fs::CPath m_path;
    std::unique_ptr<CXmlPackage> m_entries;
    CAssetKey m_requestedProfile;
    CAssetKey m_pendingProfile;
    uint32_t m_loadCount = 0; // 32 bits: a narrower count would wrap and unload a package in use
    int32_t m_state = kStateNoData;
    zj::fs::CPath m_sourcePath;
    zj::fs::CPath m_loadingPath; // named in messages while LoadFromFile parses
    size_t m_current = 0;        // next entry to load (state 2), last loaded entry + 1 (state 3)
    CreateCallback m_callback;
};

// A new package (state -1) for profile.
std::unique_ptr<CPackage> CreatePackage(const zj::core::CKeyString& profile, const zj::fs::CPath& sourcePath);

} // namespace zj::res
