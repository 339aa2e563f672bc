/*
 * Creates, finds, packages and releases the fonts of the resource system. OnNewResource builds a
 * font either from its data (XML or a packaged block) or as a copy of a reference font, and stores
 * it under its id; PrepareDataForPackaginge runs the same build but writes the result back into
 * the description and data. Asset fonts and registered fonts live in two maps that FindFont
 * searches, loading an asset on demand. Since building a font can look up others, the ids under
 * construction are kept on a stack that stops a font from needing itself.
 */
#include "engine/fonts/FontsFactory.h"

#include "engine/core/GlobalKeys.h"
#include "engine/core/Log.h"
#include "engine/fonts/FontData.h"
#include "engine/fonts/FontXml.h"
#include "engine/fonts/VectorFont.h"
#include "engine/graphics/GraphicsFactory.h"
#include "engine/graphics/Texture.h"
#include "engine/res/ResourceManager.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

namespace zj::res {

using zj::core::Result;
using zj::fonts::CFont;

namespace {

// The single instance: made by CreateFontsFactory, null before that and after DestroyFontsFactory.
std::unique_ptr<CFontsFactory> g_factory;

std::vector<CAssetKey> TypeNames()
{
    std::vector<CAssetKey> names(3);
    CopyKey(names[0], zj::core::kAssetKindFont);
    CopyKey(names[1], zj::core::kAssetKindFont2);
    CopyKey(names[2], zj::core::kAssetKindFont3);
    return names;
}

// Both arguments are passed on each time, so a format may use fewer than two.
void LogError(const char* format, const char* first, const char* second = nullptr)
{
    zj::core::GetLog().Write("res", 3, format, first, second);
}

// An owned copy of a checked block (its header's size), or null when memory runs out. The
// block may lie at any address, so its size is read byte-wise.
uint8_t* CopyBlock(const uint8_t* block)
{
    // The caller must have made sure that the whole header and the total size it names are
    // readable. Bytes after that total are not copied.
    uint32_t size = 0;
    std::memcpy(&size, block + offsetof(zj::fonts::FontDataHeader, totalSize), sizeof(size));
    auto* copy = static_cast<uint8_t*>(std::malloc(size));
    if (copy != nullptr)
        std::memcpy(copy, block, size);
    return copy;
}

// The ids of a space-separated list; empty parts are skipped.
std::vector<std::string_view> SplitIds(std::string_view text)
{
    // The parts are views into text, which must outlive them. For "a  b" the steps are start 0
    // giving "a", start 2 giving an empty part, and start 3 giving "b"; start then becomes 5 and
    // ends the loop.
    std::vector<std::string_view> ids;
    for (size_t start = 0; start <= text.size();) {
        // Without a further space find returns npos; the minimum turns that into the end of the
        // text, so the last id is taken too.
        const size_t space = std::min(text.find(' ', start), text.size());
        if (space > start)
            ids.push_back(text.substr(start, space - start));
        start = space + 1;
    }
    return ids;
}

// Marks a font as being built for the lifetime of the step.
class CBuilding {
public:
    // Ids are pushed and popped as a stack, so these objects must end in the reverse order of
    // their creation, as nested scopes do. Copying is disabled because a copy would pop a second
    // time.
    CBuilding(std::vector<CAssetKey>& building, const zj::core::CKeyString& id) : m_building(building)
    {
        m_building.emplace_back();
        CopyKey(m_building.back(), id);
    }
    ~CBuilding() { m_building.pop_back(); }
    CBuilding(const CBuilding&) = delete;
    CBuilding& operator=(const CBuilding&) = delete;

private:
    std::vector<CAssetKey>& m_building;
};

} // namespace

CFontsFactory::CFontsFactory() : CResourceFactory(TypeNames()) {}

CFontsFactory::~CFontsFactory()
{
    m_assetFonts.clear();
    m_registered.clear();
}

// The caller gets a new object to own; OnNewResource passes such descriptions to ReleaseAssetDesc
// when it is done.
CXmlAssetDesc* CFontsFactory::CreateDescription(const zj::core::CKeyString& id, const zj::core::CKeyString& profile,
                                                const zj::core::CKeyString&)
{
    return new CFontAssetDescV3(zj::core::kAssetKindFont3, id, &profile);
}

// Covers both maps, so an id taken by a registered font is refused for an asset font and the other
// way round. It does not try to load anything.
bool CFontsFactory::IsLoaded(const zj::core::CKeyString& id) const
{
    return Find(m_assetFonts, id) != nullptr || Find(m_registered, id) != nullptr;
}

// Returns a shared pointer, so the font stays alive for the caller even if its map entry is erased
// meanwhile.
CFontsFactory::FontPtr CFontsFactory::Find(const FontMap& map, const zj::core::CKeyString& id)
{
    CAssetKey key;
    CopyKey(key, id);
    const auto found = map.find(key);
    return found != map.end() ? found->second : nullptr;
}

bool CFontsFactory::IsBuilding(const zj::core::CKeyString& id) const
{
    return std::any_of(m_building.begin(), m_building.end(),
                       [&](const CAssetKey& each) { return each.Equals(kNarrow, id); });
}

// Looks among the asset fonts first, then tries to load the asset, and falls back to the
// registered fonts last. Null for an empty id or when none of these has the font.
CFontsFactory::FontPtr CFontsFactory::FindFont(const zj::core::CKeyString& id)
{
    if (id.GetLength() == 0)
        return nullptr;
    if (FontPtr font = Find(m_assetFonts, id))
        return font;
    // Must come before the load: a font whose description names itself, directly or through other
    // fonts, would otherwise be requested again while its first build is still running.
    if (IsBuilding(id)) {
        zj::core::GetLog().Write("res", 2, "Font '%s' is still being built and cannot be used by itself",
                                 id.GetText());
        return nullptr;
    }
    CResourceManager* manager = GetResourceManager();
    if (manager != nullptr && manager->IsLive() && manager->LoadAsset(id) == zj::core::kResultOk) {
        // The result of the load is only a status, so the font is fetched from the map, where
        // OnNewResource has put it.
        if (FontPtr font = Find(m_assetFonts, id))
            return font;
    }
    return Find(m_registered, id);
}

// The shared pointer ends with this call, so the raw pointer is valid only as long as a map or
// another holder keeps the font. The call may load the asset.
CFont* CFontsFactory::GetFont(const zj::core::CKeyString& id) { return FindFont(id).get(); }

bool CFontsFactory::RegisterFont(std::shared_ptr<CFont> font)
{
    // Refuses a null font, an empty id and an id in use in either map.
    if (font == nullptr || font->GetId().GetLength() == 0 || IsLoaded(font->GetId()))
        return false;
    CAssetKey key;
    // The key is copied while font still points to the object; the next line moves the pointer
    // away.
    CopyKey(key, font->GetId());
    m_registered.emplace(key, std::move(font));
    return true;
}

// Takes the data over in every case: the resource manager frees it if there is one, otherwise its
// blocks are released here. Null is accepted, which lets OnNewResource call this twice.
void CFontsFactory::FreeData(std::unique_ptr<CAssetData> data) const
{
    if (data == nullptr)
        return;
    if (CResourceManager* manager = GetResourceManager())
        manager->FreeAssetData(std::move(data), true);
    else
        data->ReleaseBlocks();
}

// Consumes both arguments on success and failure alike: the data is freed and the description
// released before returning.
Result CFontsFactory::OnNewResource(CXmlAssetDesc* desc, std::unique_ptr<CAssetData> data)
{
    Result result = zj::core::kErrorNull;
    // Casting a null pointer gives null, so this may stand before the test of desc.
    auto* fontDesc = dynamic_cast<CFontAssetDescV3*>(desc);
    if (desc == nullptr) {
        result = zj::core::kErrorNull;
    } else if (IsLoaded(desc->GetId())) {
        result = zj::core::kErrorIdNotUnique;
    } else if (fontDesc == nullptr || !desc->GetType().Equals(kNarrow, zj::core::kAssetKindFont3)) {
        LogError("CCFontsFactory::OnNewResource called with invalid asset: %s", desc->GetId().GetText());
        result = zj::core::kErrorAssetNotFound;
    } else {
        // Stays in force through AddExtraFonts below, so a font that lists itself as an extra font
        // is skipped there.
        const CBuilding building(m_building, desc->GetId());
        FontPtr font;
        FontPtr reference;
        // On failure font stays null. The reference matters only when packaging and is not used
        // here.
        result = BuildFont(*fontDesc, data.get(), &font, &reference);
        // The font keeps copies of what it needs, so the data goes with its blocks.
        FreeData(std::move(data));
        if (result == zj::core::kResultOk) {
            // Set after the build, so the description's scale replaces the one a derived font took
            // from its reference.
            font->SetId(desc->GetId());
            font->SetColor(fontDesc->GetColor());
            font->SetScale(fontDesc->GetScaleX(), fontDesc->GetScaleY());
            AddExtraFonts(*fontDesc, *font);
            CAssetKey key;
            CopyKey(key, desc->GetId());
            // Stored last, so FindFont cannot hand out a half-built font.
            m_assetFonts[key] = std::move(font);
        }
    }
    // After a build data is already null and nothing happens; this frees the data of a description
    // that was refused.
    FreeData(std::move(data));
    ReleaseAssetDesc(desc);
    return result;
}

Result CFontsFactory::BuildFont(const CFontAssetDescV3& desc, const CAssetData* data, FontPtr* out, FontPtr* reference)
{
    auto font = std::make_shared<CFont>();
    // Data with at least one block wins over a reference font; without any the font has to be
    // derived. Only the derived case sets reference.
    const Result result = data != nullptr && data->blockCount > 0 ? BuildFromData(desc, data->blocks[0], *font)
                                                                   : BuildDerived(desc, *font, reference);
    if (result == zj::core::kResultOk)
        *out = std::move(font);
    return result;
}

Result CFontsFactory::BuildFromData(const CFontAssetDescV3& desc, const zj::fs::CDataBlock& block, CFont& font)
{
    CGraphicsFactory* graphics = GetGraphicsFactory();
    std::shared_ptr<zj::graphics::CTexture> texture =
        graphics != nullptr ? graphics->GetImage(desc.GetImageAssetId()) : nullptr;
    if (texture == nullptr) {
        LogError("Error loading texture '%s' for font '%s'", desc.GetImageAssetId().GetText(), desc.GetId().GetText());
        return zj::core::kErrorOwnerNotFound;
    }
    // Has to precede CompileFontXml, which needs the size of the texture's surface.
    font.SetTexture(std::move(texture));
    // The name of the first file decides the format: a packaged block or font XML.
    if (!IsBinDumpName(desc.GetFile(0))) {
        if (!zj::fonts::CompileFontXml(font, reinterpret_cast<const char*>(block.data), block.size)) {
            LogError("Can not parse font geometry", nullptr);
            return zj::core::kErrorInvalidData;
        }
        return zj::core::kResultOk;
    }
    if (block.data == nullptr) {
        LogError("Can not use passed data", nullptr);
        return zj::core::kErrorNull;
    }
    // Packaged blocks come from files and downloads, may lie at any address and go with
    // their package: the font uses a checked copy of its own.
    if (!zj::fonts::CheckFontData(block.data, block.size)) {
        LogError("Font data of font '%s' is damaged", desc.GetId().GetText());
        return zj::core::kErrorInvalidData;
    }
    uint8_t* copy = CopyBlock(block.data);
    if (copy == nullptr) {
        LogError("Can not use passed data", nullptr);
        return zj::core::kErrorNull;
    }
    font.SetData(copy, true);
    // Read from the copy, not from block.data: the metrics are viewed in place, and only the copy
    // from malloc is sure to be aligned.
    font.SetMetrics(zj::fonts::ReadFontDataMetrics(copy));
    return zj::core::kResultOk;
}

// The derived font gets its own copy of the block, so its data does not depend on how long the
// reference lives; the texture and extra fonts are passed on as shared pointers.
Result CFontsFactory::BuildDerived(const CFontAssetDescV3& desc, CFont& font, FontPtr* reference)
{
    const zj::core::CKeyString* referenceId = desc.GetReferenceFontId();
    if (referenceId == nullptr || referenceId->GetLength() == 0) {
        LogError("Font '%s' has incomplete declaration.", desc.GetId().GetText());
        return zj::core::kErrorAssetNotFound;
    }
    // May load the reference first. A reference to a font still being built comes back null and
    // ends in the error below.
    FontPtr from = FindFont(*referenceId);
    if (from == nullptr) {
        LogError("Specified reference font '%s' does not exists", referenceId->GetText());
        return zj::core::kErrorPackageNotRegistered;
    }
    if (from->GetData() == nullptr) {
        LogError("Reference font '%s' has no font data", referenceId->GetText());
        return zj::core::kErrorPackageNotRegistered;
    }
    uint8_t* copy = CopyBlock(from->GetData());
    if (copy == nullptr) {
        LogError("Can not use passed data", nullptr);
        return zj::core::kErrorNull;
    }
    font.SetMetrics(from->GetMetrics());
    font.SetScale(from->GetScaleX(), from->GetScaleY());
    font.SetTexture(from->GetTexture());
    for (const FontPtr& extra : from->GetExtraFonts())
        font.AddExtraFont(extra);
    font.SetData(copy, true);
    *reference = std::move(from);
    return zj::core::kResultOk;
}

void CFontsFactory::AddExtraFonts(const CFontAssetDescV3& desc, CFont& font)
{
    for (const std::string_view id : SplitIds(KeyText(desc.GetExtraFonts()))) {
        // Ids that cannot be found are skipped without failing the font; the others are added in
        // the order of the list.
        if (FontPtr extra = FindFont(MakeKey(id)))
            font.AddExtraFont(std::move(extra));
    }
}

// Builds the font only to get at its block: it is not stored in a map and is gone when the call
// returns. The description and data remain the caller's and are changed in place, but only after
// the build has succeeded.
Result CFontsFactory::PrepareDataForPackaginge(CXmlAssetDesc* desc, CAssetData* data, bool)
{
    if (desc == nullptr)
        return zj::core::kErrorNull;
    auto* fontDesc = dynamic_cast<CFontAssetDescV3*>(desc);
    if (fontDesc == nullptr || !desc->GetType().Equals(kNarrow, zj::core::kAssetKindFont3)) {
        LogError("Asset '%s' is not valid for fonts factory", desc->GetId().GetText());
        return zj::core::kErrorAssetNotFound;
    }
    FontPtr font;
    FontPtr reference;
    Result result;
    {
        // The scope ends the mark right after the build, as the steps below look up no fonts.
        const CBuilding building(m_building, desc->GetId());
        result = BuildFont(*fontDesc, data, &font, &reference);
    }
    if (result != zj::core::kResultOk)
        return result;
    if (reference != nullptr) {
        // A copy becomes a font of its own: the reference's image, its extra fonts first
        // (as a loaded copy looks them up), then the font's own.
        fontDesc->SetReferenceFontId(nullptr);
        if (reference->GetTexture() != nullptr) {
            const CAssetKey image = MakeKey(KeyText(reference->GetTexture()->GetId()));
            fontDesc->SetImageAssetId(image);
        }
        // A font with id "title" gets the file name "title_geometry.xml", which the test for a
        // packaged name below then sees.
        fontDesc->SetFile(0, MakeKey(std::string(KeyText(desc->GetId())) + "_geometry.xml"));
        std::string extra;
        // Extras "a" and "b" of the reference and an own list "c" give "a b c". With an empty own
        // list the space left at the end is removed.
        for (const FontPtr& each : reference->GetExtraFonts())
            extra += std::string(KeyText(each->GetId())) + " ";
        extra += KeyText(fontDesc->GetExtraFonts());
        if (!extra.empty() && extra.back() == ' ')
            extra.pop_back();
        fontDesc->SetExtraFonts(extra);
    }
    fontDesc->DropTexSize();
    const bool packaged = IsBinDumpName(desc->GetFile(0));
    if (!packaged && data != nullptr) {
        // The compiled block becomes the asset's data, on the C heap.
        const uint8_t* block = font->GetData();
        // Pointer and size are taken before the font lets go of the block.
        const uint32_t size = zj::fonts::FontDataHeaderOf(block)->totalSize;
        // From here the font no longer frees the block, which has to outlive it as the asset's
        // data.
        font->DetachData();
        // The source blocks can go only now, after the build has read them.
        data->ReleaseBlocks();
        data->blocks[0] = zj::fs::CDataBlock{block, size, zj::fs::kBlockCHeap};
        data->blockCount = 1;
        // Renamed to match the new content, since the file name tells BuildFromData how to read
        // the data.
        desc->SetFile(0, MakeBinDumpName(desc->GetFile(0)));
    }
    // Comes after the last change to the ids and file names above.
    fontDesc->RefreshKeyHashes();
    return zj::core::kResultOk;
}

Result CFontsFactory::GetDependencies(CAssetIdList* list, const zj::core::CKeyString& id)
{
    if (id.GetLength() == 0)
        return zj::core::kErrorNotAvailable;
    // Goes through the normal lookup, so asking for dependencies may load the font.
    CFont* font = GetFont(id);
    if (font == nullptr)
        return zj::core::kErrorAssetNotFound;
    return font->GetDependencies(list, id);
}

Result CFontsFactory::ReleaseResource(const zj::core::CKeyString& id)
{
    CAssetKey key;
    CopyKey(key, id);
    // Only asset fonts can be released by id; a registered font gives the not-found error. Erasing
    // drops the factory's share, and other holders keep the font alive.
    return m_assetFonts.erase(key) != 0 ? zj::core::kResultOk : zj::core::kErrorAssetNotFound;
}

// Registered fonts stay; they go only with the factory.
Result CFontsFactory::ReleaseAll()
{
    m_assetFonts.clear();
    return zj::core::kResultOk;
}

void CFontsFactory::ProcessPendingReleases()
{
    for (const auto& [id, font] : m_assetFonts)
        font->CheckAtlasTextures();
    for (const auto& [id, font] : m_registered)
        font->CheckAtlasTextures();
}

void CFontsFactory::RebuildRegisteredFonts()
{
    for (const auto& [id, font] : m_registered) {
        // Registered fonts of other classes are passed over. Asset fonts need no visit, as
        // BuildFont creates them as plain CFont objects.
        if (auto* vector = dynamic_cast<zj::fonts::CVectorFont*>(font.get()))
            vector->ClearGlyphCache();
    }
}

// Calling it again returns the existing factory. The pointer is not the caller's to delete and is
// invalid after DestroyFontsFactory.
CFontsFactory* CreateFontsFactory()
{
    if (g_factory == nullptr)
        g_factory = std::make_unique<CFontsFactory>();
    return g_factory.get();
}

CFontsFactory* GetFontsFactory() { return g_factory.get(); }

void DestroyFontsFactory() { g_factory.reset(); }

} // namespace zj::res
