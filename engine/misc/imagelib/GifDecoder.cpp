#include "engine/misc/imagelib/GifDecoder.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace zj::misc::imagelib {

namespace {

int ReadGif(GifFileType* gif, GifByteType* out, int count)
{
    if (count <= 0)
        return 0;
    return static_cast<int>(static_cast<CImageDecoder*>(gif->UserData)->ReadBytes(out, static_cast<uint32_t>(count)));
}

struct CGifCloser {
    void operator()(GifFileType* gif) const
    {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};
using GifHandle = std::unique_ptr<GifFileType, CGifCloser>;

GifHandle OpenGif(CImageDecoder* decoder)
{
    int error = 0;
    return GifHandle(DGifOpen(decoder, ReadGif, &error));
}

// The pixels of the current image into the canvas at its place; false when the image
// does not fit inside the screen or its data is damaged.
bool ReadImageInto(GifFileType* gif, std::vector<uint8_t>& canvas)
{
    const GifImageDesc& desc = gif->Image;
    if (desc.Left < 0 || desc.Top < 0 || desc.Width < 0 || desc.Height < 0 ||
        static_cast<int64_t>(desc.Left) + desc.Width > gif->SWidth ||
        static_cast<int64_t>(desc.Top) + desc.Height > gif->SHeight)
        return false;
    auto readRow = [&](int row) {
        uint8_t* line = canvas.data() + static_cast<size_t>(desc.Top + row) * static_cast<size_t>(gif->SWidth) +
                        static_cast<size_t>(desc.Left);
        return desc.Width == 0 || DGifGetLine(gif, line, desc.Width) != GIF_ERROR;
    };
    if (!desc.Interlace) {
        for (int row = 0; row < desc.Height; ++row) {
            if (!readRow(row))
                return false;
        }
        return true;
    }
    static constexpr int kStart[] = {0, 4, 2, 1};
    static constexpr int kStep[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
        for (int row = kStart[pass]; row < desc.Height; row += kStep[pass]) {
            if (!readRow(row))
                return false;
        }
    }
    return true;
}

// The canvas through the image's colour map into out. An index past the map is
// opaque black; alpha is 0 only for the latest record's transparent index when that
// record's transparency flag is set.
bool ConvertCanvas(const GifFileType* gif, const std::vector<uint8_t>& canvas,
                   const std::vector<CGifDecoder::ControlRecord>& records, uint8_t* out)
{
    const ColorMapObject* map = gif->Image.ColorMap != nullptr ? gif->Image.ColorMap : gif->SColorMap;
    if (map == nullptr || map->Colors == nullptr)
        return false;
    const bool transparent = !records.empty() && (records.back()[1] & 1) != 0;
    const uint8_t transparentIndex = records.empty() ? 0 : records.back()[4];
    for (const uint8_t index : canvas) {
        if (index >= map->ColorCount) {
            out[0] = out[1] = out[2] = 0;
            out[3] = 255;
        } else {
            const GifColorType& colour = map->Colors[index];
            out[0] = colour.Blue;
            out[1] = colour.Green;
            out[2] = colour.Red;
            out[3] = transparent && index == transparentIndex ? 0 : 255;
        }
        out += 4;
    }
    return true;
}

// A graphic control block into a record; blocks shorter than the 4 bytes the record
// needs are ignored, and bytes past the block are zero.
void AddControlRecord(const GifByteType* block, std::vector<CGifDecoder::ControlRecord>& records)
{
    const unsigned length = block[0];
    if (length < 4)
        return;
    CGifDecoder::ControlRecord record{};
    std::memcpy(record.data(), block, std::min<size_t>(record.size(), length + 1));
    records.push_back(record);
}

bool ReadExtension(GifFileType* gif, std::vector<CGifDecoder::ControlRecord>& records)
{
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) == GIF_ERROR)
        return false;
    while (block != nullptr) {
        if (code == GRAPHICS_EXT_FUNC_CODE)
            AddControlRecord(block, records);
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR)
            return false;
    }
    return true;
}

} // namespace

bool CGifDecoder::GetInfo(const zj::fs::CDataBlock& data, int* width, int* height)
{
    SetSource(data);
    GifHandle gif = OpenGif(this);
    if (!gif)
        return false;
    *width = gif->SWidth;
    *height = gif->SHeight;
    return true;
}

bool CGifDecoder::Decode(const zj::fs::CDataBlock& data, CDecodedImage* image)
{
    SetSource(data);
    m_records.clear();
    image->FreePixels();
    image->frameCount = 0;
    image->frameDelays.clear();
    GifHandle gif = OpenGif(this);
    if (!gif || gif->SWidth <= 0 || gif->SHeight <= 0)
        return false;
    image->width = gif->SWidth;
    image->height = gif->SHeight;
    if (CDecodedImage::ByteSize(1, image->width, image->height) > CDecodedImage::kMaxPixelBytes)
        return false;
    std::vector<uint8_t> canvas(static_cast<size_t>(image->width) * static_cast<size_t>(image->height),
                                static_cast<uint8_t>(gif->SBackGroundColor));
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    bool good = true;
    while (good && type != TERMINATE_RECORD_TYPE) {
        if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR)
            break;
        if (type == IMAGE_DESC_RECORD_TYPE) {
            good = DGifGetImageDesc(gif.get()) != GIF_ERROR && ReadImageInto(gif.get(), canvas) &&
                   image->AppendFrame() &&
                   ConvertCanvas(gif.get(), canvas, m_records, image->GetFrame(image->frameCount - 1));
        } else if (type == EXTENSION_RECORD_TYPE) {
            good = ReadExtension(gif.get(), m_records);
        }
    }
    if (!good || type != TERMINATE_RECORD_TYPE || image->frameCount == 0) {
        image->FreePixels();
        return false;
    }
    for (const ControlRecord& record : m_records)
        image->frameDelays.push_back((record[2] | record[3] << 8) * 10);
    return true;
}

} // namespace zj::misc::imagelib
