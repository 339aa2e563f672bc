#pragma once

// The factory of "Alphamasks" assets: each carries the alpha bindump of a list of images,
// built when the asset is packed and used in place at run time, so that pixel-exact hit
// tests need no pixels. Main thread only.
#include "engine/fs/DataBlock.h"
#include "engine/fs/Path.h"
#include "engine/res/ResourceFactory.h"

#include <map>
#include <unordered_map>
#include <vector>

namespace zj::graphics {
class CTexture;
}

namespace zj::res {

struct CAlphaLineStart;

class CAlphamasksFactory : public CResourceFactory {
public:
    CAlphamasksFactory();
    // Releases every bindump.
    ~CAlphamasksFactory() override;

    // Masks need nothing else: 0.
    zj::core::Result GetDependencies(CAssetIdList* list, const zj::core::CKeyString& id) override;
    // Takes a built bindump ("_b_" file) after checking its header and table: its block
    // is kept as it is (a package's view lives until the package releases the asset).
    // kErrorIdNotUnique, kErrorAssetNotFound (wrong type, unbuilt, wrong magic or
    // revision), kErrorInvalidData (a damaged table).
    zj::core::Result OnNewResource(CXmlAssetDesc* desc, std::unique_ptr<CAssetData> data) override;
    bool IsLoaded(const zj::core::CKeyString& id) const override;
    // A common description for "Alphamasks", null for any other type.
    CXmlAssetDesc* CreateDescription(const zj::core::CKeyString& id, const zj::core::CKeyString& profile,
                                     const zj::core::CKeyString& type) override;
    zj::core::Result ReleaseResource(const zj::core::CKeyString& id) override;
    zj::core::Result ReleaseAll() override;
    // Replaces the asset's XML by the bindump of its images and marks the file as built.
    // kErrorAssetNotFound for another type or a list without images; the failures of
    // single images are logged and leave them out, with the result still 0.
    zj::core::Result PrepareDataForPackaginge(CXmlAssetDesc* desc, CAssetData* data, bool utf32) override;
    // Nothing is deferred.
    void ProcessPendingReleases() override;

    // kAlphaNoMask (0) when no loaded bindump knows the texture's image, else
    // kAlphaTransparent (1) or kAlphaOpaque (2) at (x, y) in the image's logical pixels.
    // The bindumps are searched in id order.
    int HitTest(const zj::graphics::CTexture* texture, int32_t x, int32_t y) const;
    // "<collection folder>/<image id>_<profile>.alphabindump" for the image's collection
    // and the current profile; empty when the image is in no collection.
    zj::fs::CPath GetCacheFilePath(const zj::core::CKeyString& imageId) const;

    // The stored bindump of an asset, or null (for tests and tools).
    const zj::fs::CDataBlock* FindBlock(const zj::core::CKeyString& id) const;

private:
    struct KeyOrder {
        using is_transparent = void;
        bool operator()(const zj::core::CKeyString& a, const zj::core::CKeyString& b) const
        {
            return a.Compare(kNarrow, b) < 0;
        }
    };

    // Drops the line indexes of the records in block.
    void ForgetLines(const zj::fs::CDataBlock& block);

    std::map<CAssetKey, zj::fs::CDataBlock, KeyOrder> m_bindumps;
    // The line index of every record with runs hit-tested so far, by record address:
    // made at its first hit test, so loading stays a check of the table.
    mutable std::unordered_map<const uint8_t*, std::vector<CAlphaLineStart>> m_lines;
    // The last one used: hit tests tend to come for one image at a time.
    mutable const uint8_t* m_lastRecord = nullptr;
    mutable const std::vector<CAlphaLineStart>* m_lastLines = nullptr;
};

// The singleton of the application: made by its constructor, destroyed at shutdown.
// GetAlphamasksFactory also answers a factory that a tool or test made itself.
CAlphamasksFactory* CreateAlphamasksFactory();
void DestroyAlphamasksFactory();
CAlphamasksFactory* GetAlphamasksFactory();

} // namespace zj::res
