/*
 * Keeps compiled animation clips by id, each in a buffer of its own that is shared with its users.
 * A clip arrives through OnNewResource either as XML, which is compiled on the spot, or as
 * packaged binary data, which is copied and validated; the name of the asset's first file decides
 * which. PrepareDataForPackaginge does the compiling ahead of time and renames that file, so that
 * a later load takes the binary path.
 */
#include "engine/graphics/ClipsFactory.h"

#include "engine/core/GlobalKeys.h"
#include "engine/core/Log.h"
#include "engine/misc/anim/Clip.h"
#include "engine/misc/anim/ClipXmlReader.h"
#include "engine/res/CommonAssetDesc.h"
#include "engine/res/ResourceLookup.h"
#include "engine/res/ResourceManager.h"

#include <cstring>

namespace zj::res {

using zj::core::Result;
using zj::misc::anim::ClipDataHeader;

namespace {

std::unique_ptr<CClipsFactory> g_factory;
// Does not own: it points at the first factory constructed while none was registered, which need
// not be g_factory.
CClipsFactory* g_current = nullptr;

const zj::fs::CDataBlock* FirstBlock(const CAssetData* data)
{
    if (data == nullptr || data->blockCount == 0 || data->blocks[0].data == nullptr)
        return nullptr;
    return &data->blocks[0];
}

// The clip data compiled from the XML of block 0 (owned, delete[]), or null.
unsigned char* Compile(const CAssetData* data)
{
    const zj::fs::CDataBlock* block = FirstBlock(data);
    unsigned char* clip = nullptr;
    if (block == nullptr || !zj::misc::anim::ParseClipXml(&clip, reinterpret_cast<const char*>(block->data), block->size))
        return nullptr;
    return clip;
}

// A 4-aligned copy of packaged clip data that passed the validator, or null. The block
// may sit anywhere in a package's mapping, which goes when the package unloads.
std::shared_ptr<const ClipDataHeader> CopyPackaged(const CAssetData* data)
{
    const zj::fs::CDataBlock* block = FirstBlock(data);
    if (block == nullptr)
        return nullptr;
    // The size is rounded up to whole words, so 5 bytes take 2 words. Allocating as uint32_t gives
    // the alignment that the header needs.
    std::shared_ptr<uint32_t[]> words(new uint32_t[(static_cast<size_t>(block->size) + 3) / 4]);
    std::memcpy(words.get(), block->data, block->size);
    // The copy is validated rather than the block, so the check reads aligned memory and covers
    // exactly the bytes that will be used.
    if (!zj::misc::anim::ValidateClipData(words.get(), block->size))
        return nullptr;
    // Shares ownership with words while pointing at the header, so the array lives as long as any
    // user of the clip.
    return std::shared_ptr<const ClipDataHeader>(words, reinterpret_cast<const ClipDataHeader*>(words.get()));
}

} // namespace

CClipsFactory::CClipsFactory() : CResourceFactory(zj::core::kAssetKindClip)
{
    if (g_current == nullptr)
        g_current = this;
}

CClipsFactory::~CClipsFactory()
{
    // Inside a destructor this call runs this class's own ReleaseAll.
    ReleaseAll();
    if (g_current == this)
        g_current = nullptr;
}

std::shared_ptr<const ClipDataHeader> CClipsFactory::GetResource(const zj::core::CKeyString& id)
{
    const std::shared_ptr<const ClipDataHeader>* clip = FindOrLoadResource(m_clips, id);
    // Handing out a shared pointer keeps the clip usable for the caller even after the factory
    // releases it.
    return clip != nullptr ? *clip : nullptr;
}

Result CClipsFactory::GetDependencies(CAssetIdList* list, const zj::core::CKeyString& id)
{
    if (id.GetLength() == 0)
        return zj::core::kErrorNotAvailable;
    // Works on a temporary CClip, which collects the dependencies and is gone on return.
    zj::misc::anim::CClip clip;
    clip.Load(id, true);
    return clip.GetDependencies(list, EmptyKey());
}

// Takes over both arguments: data and desc are given up on success and on failure alike, so the
// caller must not touch them afterwards.
Result CClipsFactory::OnNewResource(CXmlAssetDesc* desc, std::unique_ptr<CAssetData> data)
{
    if (desc == nullptr) {
        DisposeAssetData(std::move(data), true);
        return zj::core::kErrorNull;
    }
    Result result = zj::core::kResultOk;
    std::shared_ptr<const ClipDataHeader> clip;
    if (IsLoaded(desc->GetId())) {
        result = zj::core::kErrorIdNotUnique;
    } else if (!desc->GetType().Equals(kNarrow, zj::core::kAssetKindClip)) {
        zj::core::GetLog().Write("res", 3, "CClipsFactory::OnNewResource called with invalid asset: %s",
                                 desc->GetId().GetText());
        result = zj::core::kErrorAssetNotFound;
    } else if (IsBinDumpName(desc->GetFile(0))) {
        clip = CopyPackaged(data.get());
        if (clip == nullptr) {
            zj::core::GetLog().Write("res", 3, "packaged clip data of %s is damaged", desc->GetId().GetText());
            result = zj::core::kErrorInvalidData;
        }
    } else if (unsigned char* compiled = Compile(data.get())) {
        // The buffer was allocated as an unsigned char array, so the deleter must cast back before
        // delete[].
        clip.reset(reinterpret_cast<const ClipDataHeader*>(compiled),
            [](const ClipDataHeader* header) { delete[] reinterpret_cast<const unsigned char*>(header); });
    } else {
        result = zj::core::kErrorInvalidData;
    }
    // The key is copied out while desc still exists; it is released at the end of this method.
    if (result == zj::core::kResultOk) {
        CAssetKey id;
        CopyKey(id, desc->GetId());
        m_clips[id] = std::move(clip);
    }
    // The clip has its own buffer: the data is freed here, once, whatever the release answers.
    DisposeAssetData(std::move(data), true);
    ReleaseAssetDesc(desc);
    return result;
}

bool CClipsFactory::IsLoaded(const zj::core::CKeyString& id) const { return m_clips.find(id) != m_clips.end(); }

CXmlAssetDesc* CClipsFactory::CreateDescription(const zj::core::CKeyString& id, const zj::core::CKeyString& profile,
                                                const zj::core::CKeyString& type)
{
    if (!type.Equals(kNarrow, zj::core::kAssetKindClip))
        return nullptr;
    return new CCommonAssetDesc(zj::core::kAssetKindClip, id, &profile);
}

Result CClipsFactory::ReleaseResource(const zj::core::CKeyString& id)
{
    const auto found = m_clips.find(id);
    if (found == m_clips.end())
        return zj::core::kErrorAssetNotFound;
    // Drops only the factory's reference. A clip in use elsewhere is freed with its last holder,
    // which is why nothing has to be deferred.
    m_clips.erase(found);
    return zj::core::kResultOk;
}

Result CClipsFactory::ReleaseAll()
{
    m_clips.clear();
    return zj::core::kResultOk;
}

Result CClipsFactory::PrepareDataForPackaginge(CXmlAssetDesc* desc, CAssetData* data, bool)
{
    if (desc == nullptr || data == nullptr)
        return zj::core::kErrorNull;
    // Content may hold clips compiled already: they are packed as they are.
    if (IsBinDumpName(desc->GetFile(0)))
        return CopyPackaged(data) != nullptr ? zj::core::kResultOk : zj::core::kErrorInvalidData;
    // Compiled before the block is released, since the XML is read from that block. On failure
    // data and desc are unchanged.
    unsigned char* compiled = Compile(data);
    if (compiled == nullptr)
        return zj::core::kErrorInvalidData;
    zj::fs::CDataBlock::Release(&data->blocks[0]);
    // The block now owns the compiled array, and the heap array kind tells Release how to free it.
    // Its size comes from the clip's own header.
    data->blocks[0] = {compiled, reinterpret_cast<const ClipDataHeader*>(compiled)->totalSize, zj::fs::kBlockHeapArray};
    // The new name is what makes OnNewResource treat the data as packaged.
    desc->SetFile(0, MakeBinDumpName(desc->GetFile(0)));
    return zj::core::kResultOk;
}

void CClipsFactory::ProcessPendingReleases() {}

CClipsFactory* CreateClipsFactory()
{
    // Repeated calls return the same factory. If another instance registered earlier,
    // GetClipsFactory goes on answering that one.
    if (!g_factory)
        g_factory = std::make_unique<CClipsFactory>();
    return g_factory.get();
}

// The destructor clears g_current if it points at this factory, so GetClipsFactory then answers
// null.
void DestroyClipsFactory() { g_factory.reset(); }

CClipsFactory* GetClipsFactory() { return g_current; }

} // namespace zj::res
