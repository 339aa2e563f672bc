// The XML of content folders: the first byte picks the reader of the rest, an asset
// description of each engine kind, a package's entry list, a collection list, the index
// pass over a description, an alpha masks source or the asset profiles. A description
// that found its profile is stored as a package record, which must decode, and decode
// to the same record.
#include "engine/res/AnimImageAssetDesc.h"
#include "engine/res/CommonAssetDesc.h"
#include "engine/res/FontAssetDesc.h"
#include "engine/res/GuiAssetDesc.h"
#include "engine/res/ImageAssetDesc.h"
#include "engine/res/KeyStringValue.h"
#include "engine/res/ProjectProfiles.h"
#include "engine/res/ShaderAssetDesc.h"
#include "engine/res/SoundAssetDesc.h"
#include "engine/res/StringsAssetDesc.h"
#include "engine/res/VideoAssetDesc.h"
#include "engine/res/XmlAlphamasks.h"
#include "engine/res/XmlAssetLoader.h"
#include "engine/res/XmlCollection.h"
#include "engine/res/XmlPackage.h"
#include "fuzz/FuzzInput.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using zj::res::CAssetKey;
using zj::res::CXmlAssetDesc;
using zj::res::MakeKey;

template <typename Desc>
std::unique_ptr<CXmlAssetDesc> Make(const char* type, const CAssetKey* profile)
{
    return std::make_unique<Desc>(MakeKey(type), MakeKey(""), profile);
}

// A new description of kind (0 to 8) wanting profile, or of no wanted profile for null.
std::unique_ptr<CXmlAssetDesc> MakeDesc(uint8_t kind, const CAssetKey* profile)
{
    switch (kind) {
    case 0: return Make<zj::res::CImageAssetDesc>("Image", profile);
    case 1: return Make<zj::res::CAnimImageAssetDescV3>("AnimatedImage.3", profile);
    case 2: return Make<zj::res::CGuiAssetDesc>("Gui", profile);
    case 3: return Make<zj::res::CSoundAssetDesc>("Sound", profile);
    case 4: return Make<zj::res::CFontAssetDescV3>("Font.3", profile);
    case 5: return Make<zj::res::CStringsAssetDesc>("Strings.2", profile);
    case 6: return Make<zj::res::CVideoAssetDesc>("Video", profile);
    case 7: return Make<zj::res::CShaderAssetDesc>("Shader", profile);
    default: return Make<zj::res::CCommonAssetDesc>("ParticlesSystem", profile);
    }
}

void Description(uint8_t kind, const zj::fs::CDataBlock& block)
{
    const CAssetKey profile = MakeKey("xj");
    std::unique_ptr<CXmlAssetDesc> desc = MakeDesc(kind, &profile);
    if (zj::res::CXmlAssetLoader::Load(block, desc.get()) != zj::core::kResultOk || !desc->IsFound())
        return;
    const std::vector<uint8_t> record = desc->EncodeRecord();
    std::unique_ptr<CXmlAssetDesc> decoded = MakeDesc(kind, nullptr);
    std::string fault;
    if (!decoded->DecodeRecord(record.data(), record.size(), &fault) || decoded->EncodeRecord() != record)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t kind = data[0] % 14;
    const zj::fs::CDataBlock block = zj::fuzz::BlockOf(data + 1, size - 1);
    if (kind <= 8) {
        Description(kind, block);
    } else if (kind == 9) {
        const zj::res::CXmlPackage package(MakeKey("package"), block);
        for (const auto& entry : package.GetEntries())
            zj::fuzz::Touch(entry->GetId().GetText(), entry->GetId().GetLength());
    } else if (kind == 10) {
        zj::res::CXmlCollection collection;
        zj::res::CXmlSelfLoadedData::Load(collection, MakeKey("collection"), block);
    } else if (kind == 11) {
        zj::res::CXmlAssetInfo info;
        info.Load(block);
    } else if (kind == 12) {
        zj::res::CXmlAlphamasks masks;
        if (masks.Load(block) == zj::core::kResultOk)
            masks.SortImageIds();
    } else {
        zj::res::CProjectProfiles::CProjectProfilesImpl profiles;
        zj::res::CXmlSelfLoadedData::Load(profiles, MakeKey("Profiles"), block);
    }
    return 0;
}
