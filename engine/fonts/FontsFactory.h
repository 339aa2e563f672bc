#pragma once

// The resource factory of font assets ("Font", "Font.2", "Font.3"): it builds bitmap fonts
// from font XML compiled at load time, from packaged font data blocks, or as copies of
// another font with their own colour, scale and extra fonts. Fonts registered at run time
// by name (vector fonts) are found through the same lookup. One instance, made by
// CreateFontsFactory after the graphics factory. Main thread only.
#include "engine/fonts/Font.h"
#include "engine/res/FontAssetDesc.h"
#include "engine/res/ResourceFactory.h"

#include <map>
#include <memory>
#include <vector>

namespace zj::res {

class CFontsFactory : public CResourceFactory {
public:
    CFontsFactory();
    ~CFontsFactory() override;

    zj::core::Result GetDependencies(CAssetIdList* list, const zj::core::CKeyString& id) override;
    zj::core::Result OnNewResource(CXmlAssetDesc* desc, std::unique_ptr<CAssetData> data) override;
    // Whether id is an asset font or a registered one.
    bool IsLoaded(const zj::core::CKeyString& id) const override;
    CXmlAssetDesc* CreateDescription(const zj::core::CKeyString& id, const zj::core::CKeyString& profile,
                                     const zj::core::CKeyString& type) override;
    zj::core::Result ReleaseResource(const zj::core::CKeyString& id) override;
    // Empties the asset fonts; registered fonts stay.
    zj::core::Result ReleaseAll() override;
    // Turns a font asset into a stand-alone one whose data is its compiled block.
    zj::core::Result PrepareDataForPackaginge(CXmlAssetDesc* desc, CAssetData* data, bool utf32) override;
    void ProcessPendingReleases() override;

    // The asset font of id (loaded on demand in live mode), else the registered font of
    // id; null for an empty or unknown id. Owned by the factory.
    zj::fonts::CFont* GetFont(const zj::core::CKeyString& id);
    // Adds a font under its id unless the id is empty or taken; an entry is never replaced.
    bool RegisterFont(std::shared_ptr<zj::fonts::CFont> font);
    // Starts the glyph cache of every registered vector font over (the application does
    // this on becoming active again); other registered fonts are passed over.
    void RebuildRegisteredFonts();

    size_t GetAssetFontCount() const { return m_assetFonts.size(); }
    size_t GetRegisteredFontCount() const { return m_registered.size(); }

private:
    struct KeyOrder {
        bool operator()(const CAssetKey& a, const CAssetKey& b) const { return a.Compare(kNarrow, b) < 0; }
    };
    using FontPtr = std::shared_ptr<zj::fonts::CFont>;
    using FontMap = std::map<CAssetKey, FontPtr, KeyOrder>;

    FontPtr FindFont(const zj::core::CKeyString& id);
    static FontPtr Find(const FontMap& map, const zj::core::CKeyString& id);
    // Steps shared by loading and packaging: the font of desc from data, or a copy of its
    // reference (*reference then holds it).
    zj::core::Result BuildFont(const CFontAssetDescV3& desc, const CAssetData* data, FontPtr* out, FontPtr* reference);
    zj::core::Result BuildFromData(const CFontAssetDescV3& desc, const zj::fs::CDataBlock& block, zj::fonts::CFont& font);
    zj::core::Result BuildDerived(const CFontAssetDescV3& desc, zj::fonts::CFont& font, FontPtr* reference);
    void AddExtraFonts(const CFontAssetDescV3& desc, zj::fonts::CFont& font);
    bool IsBuilding(const zj::core::CKeyString& id) const;
    void FreeData(std::unique_ptr<CAssetData> data) const;

    FontMap m_assetFonts;
    FontMap m_registered;
    // The fonts being built: a lookup of one of them (an extra font naming a font that
    // names it) gives null instead of loading it again without end.
    std::vector<CAssetKey> m_building;
};

// The single factory: made when there is none, destroyed and cleared; null while none exists.
CFontsFactory* CreateFontsFactory();
CFontsFactory* GetFontsFactory();
void DestroyFontsFactory();

} // namespace zj::res
