/*
 * Gathers one alpha mask record per image of a list and packs them into a single binary block.
 * Each record comes from the image's cache file if that is intact; otherwise the texture is
 * loaded, its pixels are read back and the mask is computed from their alpha. A failed image is
 * logged and left out while the others go on, so a bindump is produced even when an error is
 * returned. Only after it is written are the old blocks of the asset data released and replaced.
 */
#include "engine/graphics/TexturesAlphaMask.h"

#include "engine/core/Log.h"
#include "engine/fs/FileManager.h"
#include "engine/graphics/AlphaBindump.h"
#include "engine/graphics/AlphamasksFactory.h"
#include "engine/graphics/GraphicsFactory.h"
#include "engine/graphics/Surface.h"
#include "engine/graphics/Texture.h"
#include "engine/res/ResourceManager.h"
#include "engine/res/XmlAlphamasks.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace zj::res {

namespace {

using zj::core::Result;

void LogCannotCreate(const zj::core::CKeyString& id)
{
    zj::core::GetLog().Write("res", 3, "Can not create alphamask bindump for asset '%s'", id.GetText());
}

// Reads count bytes; false when the file ends before.
bool ReadFully(zj::fs::CFileManager& files, zj::fs::FileDescription* file, uint8_t* out, uint32_t count)
{
    // A read may deliver fewer bytes than asked for, so the loop goes on with the rest until the
    // count is met; a read of 0 bytes is taken as the end.
    while (count > 0) {
        const uint32_t read = files.Read(file, out, count);
        if (read == 0)
            return false;
        out += read;
        count -= read;
    }
    return true;
}

// The mask of frame 0 of the texture's logical area, walked by rows, from the pixels read
// back from its device texture; false when they cannot be had.
bool ReadMask(CGraphicsFactory& graphics, zj::graphics::CTexture& texture, CAlphaMaskRecord* record)
{
    zj::graphics::CSurface* surface = texture.GetSurface();
    // The read-back needs a CPU copy to write into, so it is allocated before the device texture
    // is looked at.
    if (surface == nullptr || surface->AllocatePixels() == nullptr)
        return false;
    // Restored here rather than inside the read-back, so that a picture that does not
    // decode is not taken for a transparent one.
    const bool read = surface->PeekTexture() != nullptr || graphics.RestoreSurface(surface) == zj::core::kResultOk;
    if (read) {
        texture.ReadBack();
        record->width = texture.GetWidth();
        record->height = texture.GetHeight();
        record->order = kAlphaOrderRows;
        CAlphaRunBuilder runs;
        // The runs carry no coordinates, so this walk, row by row from the top left, must match
        // the order stored in the record.
        for (int32_t y = 0; y < record->height; ++y) {
            for (int32_t x = 0; x < record->width; ++x) {
                const uint8_t* pixel = texture.GetPixelAddress(x, y, 0);
                // Any alpha other than 0 counts as set, even 1. A pixel without an address,
                // outside the image or surface, counts as transparent.
                runs.Add(pixel != nullptr && pixel[3] != 0);
            }
        }
        runs.Finish(*record);
    }
    // Reached on success and failure alike, so the CPU copy allocated above does not linger after
    // the build.
    texture.FreePixels();
    return read;
}

// The mask of the image id computed from its pixels; false (logged) when the image
// cannot be had or read.
bool ComputeRecord(const zj::core::CKeyString& id, CAlphaMaskRecord* record)
{
    CGraphicsFactory* graphics = GetGraphicsFactory();
    // An image that others use stays loaded after the build.
    const bool wasLoaded = graphics != nullptr && graphics->IsLoaded(id);
    const std::shared_ptr<zj::graphics::CTexture> texture = graphics != nullptr ? graphics->GetImage(id) : nullptr;
    if (texture == nullptr) {
        LogCannotCreate(id);
        return false;
    }
    // The record is filed under the requested id, which is the one the list of masks uses.
    CopyKey(record->id, id);
    const bool read = ReadMask(*graphics, *texture, record);
    if (!read) {
        zj::core::GetLog().Write("res", 3, "CTexturesAlphaMask::BuildInformationFile failed to load image %s",
                                 texture->GetId().GetText());
        LogCannotCreate(id);
    }
    // The image was loaded just for this build, so it is given back, through the resource manager
    // if there is one, else directly to the factory.
    if (!wasLoaded) {
        if (CResourceManager* manager = GetResourceManager())
            manager->ReleaseResource(id, graphics);
        else
            graphics->ReleaseResource(id);
    }
    return read;
}

} // namespace

// Expects *fault to be empty on entry, since any text in it makes the result kDamaged. The record
// is written only after every check has passed, so a failed call leaves it as it was for
// ComputeRecord to fill.
CTexturesAlphaMask::ECacheFile CTexturesAlphaMask::ReadCacheFile(const zj::fs::CPath& path,
                                                                 const zj::core::CKeyString& id,
                                                                 CAlphaMaskRecord* record, std::string* fault)
{
    if (path.IsEmpty())
        return ECacheFile::kMissing;
    zj::fs::CFileManager& files = zj::fs::GetFileManager();
    // Most images have no cache file: the build's own line says so.
    const bool logging = files.IsFailureLogging();
    files.SetFailureLogging(false);
    zj::fs::FileDescription* file = files.Open(path, zj::fs::kFileRead);
    // Puts back the caller's setting rather than switching logging on, in case it was off already.
    files.SetFailureLogging(logging);
    if (file == nullptr)
        return ECacheFile::kMissing;
    const uint32_t fileSize = files.GetFileSize(file);
    uint8_t bytes[kAlphaMaskRecordSize];
    CAlphaRecordFields fields;
    // The size test comes first, so a short file is not read at all and fields keeps its initial
    // values.
    if (fileSize < kAlphaMaskRecordSize || !ReadFully(files, file, bytes, kAlphaMaskRecordSize)) {
        *fault = "it is shorter than a record";
    } else {
        fields = DecodeAlphaRecordFields(bytes);
        // Runs are stored as 16-bit values, so their size in bytes must be even.
        if (fields.runSize % 2 != 0)
            *fault = "the run size " + std::to_string(fields.runSize) + " is odd";
        else if (uint64_t{kAlphaMaskRecordSize} + fields.runSize > fileSize)
            *fault = "it holds fewer than the " + std::to_string(fields.runSize) + " bytes of runs it states";
        else if (fields.uniform == 0 && fields.runSize == 0)
            *fault = "the mask is not uniform but has no runs";
    }
    std::vector<uint8_t> runs;
    // A uniform mask is described by its flag alone, so any run bytes stated for it are not read
    // and the record gets no runs.
    if (fault->empty() && fields.uniform == 0) {
        runs.resize(fields.runSize);
        if (!ReadFully(files, file, runs.data(), fields.runSize))
            *fault = "its runs cannot be read";
    }
    // Closed before the fault is acted on, so the damaged and the good path both give the file
    // back.
    files.Close(file);
    if (!fault->empty())
        return ECacheFile::kDamaged;
    CopyKey(record->id, id);
    record->width = fields.width;
    record->height = fields.height;
    record->uniform = fields.uniform != 0;
    record->state = fields.state;
    record->order = fields.order;
    record->runs.resize(runs.size() / 2);
    // Runs are stored low byte first, whatever the machine's byte order: the bytes 0x2C 0x01 give
    // 0x012C, which is 300.
    for (size_t i = 0; i < record->runs.size(); ++i)
        record->runs[i] = static_cast<uint16_t>(runs[2 * i] | (runs[2 * i + 1] << 8));
    return ECacheFile::kTaken;
}

Result CTexturesAlphaMask::BuildInformationFile(const CAlphamasksFactory& factory, const CXmlAlphamasks& masks,
                                                CAssetData* data)
{
    if (data == nullptr)
        return zj::core::kErrorNull;
    Result result = zj::core::kResultOk;
    std::vector<CAlphaMaskRecord> records;
    uint64_t total = kAlphaBindumpHeaderSize;
    for (const CAssetKey& id : masks.GetImageIds()) {
        // Made anew for each image, so nothing of a failed one carries over to the next.
        CAlphaMaskRecord record;
        std::string fault;
        const zj::fs::CPath cache = factory.GetCacheFilePath(id);
        const ECacheFile cached = ReadCacheFile(cache, id, &record, &fault);
        if (cached == ECacheFile::kMissing)
            zj::core::GetLog().Write("res", 3, "Can not open file for read alphamask bindump for asset '%s'",
                                     id.GetText());
        else if (cached == ECacheFile::kDamaged)
            zj::core::GetLog().Write("res", 3, "Alphamask cache file of asset '%s' is damaged: %s", id.GetText(),
                                     fault.c_str());
        // Both a missing and a damaged cache file fall back to the pixels. On failure the loop
        // goes on, and the error stays in result even if later images succeed.
        if (cached != ECacheFile::kTaken && !ComputeRecord(id, &record)) {
            result = zj::core::kErrorAssetNotFound;
            continue;
        }
        // The bindump's offsets and size are 32-bit.
        const uint64_t bytes = kAlphaMaskRecordSize + record.RunBytes();
        // Tested before the record is added, so one that is too large is dropped and a smaller one
        // after it may still fit.
        if (total + bytes > std::numeric_limits<uint32_t>::max()) {
            LogCannotCreate(id);
            result = zj::core::kErrorAssetNotFound;
            continue;
        }
        total += bytes;
        records.push_back(std::move(record));
    }
    SortAlphaMaskRecords(records);
    const std::vector<uint8_t> bindump = WriteAlphaBindump(records);
    // The old blocks are released only now that the new content is complete. The second bound
    // keeps a wrong blockCount from running past the array.
    for (uint32_t i = 0; i < data->blockCount && i < CAssetData::kMaxBlocks; ++i)
        zj::fs::CDataBlock::Release(&data->blocks[i]);
    // Allocated with new[] because the block is marked kBlockHeapArray, which tells the block's
    // release how to free it.
    auto* bytes = new uint8_t[bindump.size()];
    std::memcpy(bytes, bindump.data(), bindump.size());
    data->blocks[0] = {bytes, static_cast<uint32_t>(bindump.size()), zj::fs::kBlockHeapArray};
    data->blocks[1] = {};
    data->blockCount = 1;
    return result;
}

} // namespace zj::res
