#pragma once

#include "engine/fs/DataBlock.h"
#include "engine/res/ResourceFactory.h"

#include <map>
#include <memory>

namespace zj::res {

// The raw bytes of a "File" asset and the name of the file they came from.
struct SFileRecord {
    zj::fs::CDataBlock data;
    CAssetKey fileName;
};

// Keeps the bytes of assets that no other factory interprets (type "File").
class CFilesFactory : public CResourceFactory {
public:
    CFilesFactory();
    ~CFilesFactory() override;

    // Loads the asset on demand; kErrorAssetNotFound when it cannot be loaded. The record
    // is a view of bytes the factory keeps until the asset is released: a caller that
    // keeps them longer copies them.
    zj::core::Result GetFile(const zj::core::CKeyString& id, SFileRecord* out);

    zj::core::Result OnNewResource(CXmlAssetDesc* desc, std::unique_ptr<CAssetData> data) override;
    bool IsLoaded(const zj::core::CKeyString& id) const override;
    CXmlAssetDesc* CreateDescription(const zj::core::CKeyString& id, const zj::core::CKeyString& profile,
                                     const zj::core::CKeyString& type) override;
    zj::core::Result ReleaseResource(const zj::core::CKeyString& id) override;
    zj::core::Result ReleaseAll() override;
    zj::core::Result GetDependencies(CAssetIdList* list, const zj::core::CKeyString& id) override;

private:
    struct KeyOrder {
        using is_transparent = void;
        bool operator()(const zj::core::CKeyString& a, const zj::core::CKeyString& b) const
        {
            return a.Compare(kNarrow, b) < 0;
        }
    };

    std::map<CAssetKey, SFileRecord, KeyOrder> m_files;
};

// The singleton of the application: made by its constructor, destroyed at shutdown.
CFilesFactory* CreateFilesFactory();
void DestroyFilesFactory();
CFilesFactory* GetFilesFactory();

} // namespace zj::res
