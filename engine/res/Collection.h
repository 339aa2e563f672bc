#pragma once

#include "engine/core/ResultCodes.h"
#include "engine/fs/DataBlock.h"
#include "engine/fs/Path.h"
#include "engine/res/AssetData.h"
#include "engine/res/XmlCollection.h"

#include <memory>
#include <vector>

namespace zj::res {

class CXmlAssetDesc;

// One collection folder ("*.col"): the assets its "collection.xml" lists, each indexed
// with the type and profiles of its description file "<id>.xml" beside it. It fills
// descriptions from those files and loads the data files they name.
class CCollection {
public:
    explicit CCollection(zj::fs::CPath folder) : m_folder(std::move(folder)) {}

    // Reads "collection.xml" from data and indexes every asset in id order. kErrorNull for
    // no block, kNoticeEmpty when no asset is listed, kErrorGeneral when a description
    // file is missing (indexing stops there) or cannot be read.
    zj::core::Result Index(const zj::fs::CDataBlock* data);

    // kNoticeEmpty before indexing, kErrorAssetNotFound for an unknown id.
    zj::core::Result GetAssetType(const zj::core::CKeyString& id, CAssetKey* type) const;
    // As GetAssetType, with the profile ChooseProfile picks for the asset.
    zj::core::Result GetAssetTypeAndProfile(const zj::core::CKeyString& id, CAssetKey* type,
                                            CAssetKey* profile) const;
    // The empty key before indexing.
    const zj::core::CKeyString& GetName() const;
    const zj::fs::CPath& GetFolder() const { return m_folder; }

    // Fills desc from the asset's description file (unless it has found its profile
    // already), then maps the files it names as the asset's data blocks and sets desc's
    // collection. kErrorOwnerNotFound when a file cannot be mapped.
    zj::core::Result LoadAssetData(const zj::core::CKeyString& id, std::unique_ptr<CAssetData>* out,
                                   CXmlAssetDesc* desc) const;

    // Whether any indexed asset offers profile.
    bool OffersProfile(const zj::core::CKeyString& profile) const;
    // The asset's description file "<folder>/<id>.xml".
    zj::fs::CPath DescriptionPath(const zj::core::CKeyString& id) const;

private:
    const CXmlAssetCollectionEntry* Find(const zj::core::CKeyString& id) const;
    zj::fs::CPath FilePath(const zj::core::CKeyString& name) const;
    zj::core::Result ReadDescription(const zj::core::CKeyString& id, CXmlAssetDesc* desc) const;

    zj::fs::CPath m_folder;
    std::unique_ptr<CXmlCollection> m_content;
};

// The profile of the active chain (the package host's) that comes first among those an
// asset offers; with none offered, the asset's first profile after an error; with an
// empty chain, the asset's first profile. Empty for an asset without profiles.
CAssetKey ChooseProfile(const std::vector<CAssetKey>& offered, const zj::core::CKeyString& assetId);

} // namespace zj::res
