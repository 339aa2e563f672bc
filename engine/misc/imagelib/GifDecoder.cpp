#include "engine/misc/imagelib/GifDecoder.h"

#include <gif_lib.h>

#include <algorithm>
#include <climits>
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

// The part of the screen the images cover: a few bytes may declare a huge screen that
// no image comes near, and only what the images cover becomes the picture.
struct SFrameBox {
    int left = INT_MAX;
    int top = INT_MAX;
    int right = 0;
    int bottom = 0;

    bool IsEmpty() const { return right <= left || bottom <= top; }
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

bool FitsTheScreen(const GifFileType* gif)
{
    const GifImageDesc& desc = gif->Image;
    return desc.Left >= 0 && desc.Top >= 0 && desc.Width >= 0 && desc.Height >= 0 &&
           static_cast<int64_t>(desc.Left) + desc.Width <= gif->SWidth &&
           static_cast<int64_t>(desc.Top) + desc.Height <= gif->SHeight;
}

bool SkipExtension(GifFileType* gif)
{
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) == GIF_ERROR)
        return false;
    while (block != nullptr) {
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR)
            return false;
    }
    return true;
}

bool SkipImageData(GifFileType* gif)
{
    int codeSize = 0;
    GifByteType* block = nullptr;
    if (DGifGetCode(gif, &codeSize, &block) == GIF_ERROR)
        return false;
    while (block != nullptr) {
        if (DGifGetCodeNext(gif, &block) == GIF_ERROR)
            return false;
    }
    return true;
}

// Reads every record without decoding any pixel; false for a damaged file, an image
// outside the screen or images that cover no pixel.
bool ScanFrames(GifFileType* gif, SFrameBox* box)
{
    for (GifRecordType type = UNDEFINED_RECORD_TYPE; type != TERMINATE_RECORD_TYPE;) {
        if (DGifGetRecordType(gif, &type) == GIF_ERROR)
            return false;
        if (type == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageDesc(gif) == GIF_ERROR || !FitsTheScreen(gif) || !SkipImageData(gif))
                return false;
            const GifImageDesc& desc = gif->Image;
            if (desc.Width > 0 && desc.Height > 0) {
                box->left = std::min(box->left, desc.Left);
                box->top = std::min(box->top, desc.Top);
                box->right = std::max(box->right, desc.Left + desc.Width);
                box->bottom = std::max(box->bottom, desc.Top + desc.Height);
            }
        } else if (type == EXTENSION_RECORD_TYPE && !SkipExtension(gif)) {
            return false;
        }
    }
    return !box->IsEmpty();
}

// The box of a whole file, read through decoder from the start of its source.
bool FindFrameBox(CImageDecoder* decoder, SFrameBox* box)
{
    GifHandle gif = OpenGif(decoder);
    return gif && gif->SWidth > 0 && gif->SHeight > 0 && ScanFrames(gif.get(), box);
}

// The pixels of the current image into the canvas of box at its place; false when the
// image does not fit inside the screen or its data is damaged.
bool ReadImageInto(GifFileType* gif, const SFrameBox& box, std::vector<uint8_t>& canvas)
{
    const GifImageDesc& desc = gif->Image;
    if (!FitsTheScreen(gif))
        return false;
    const bool empty = desc.Width == 0 || desc.Height == 0;
    if (!empty && (desc.Left < box.left || desc.Top < box.top || desc.Left + desc.Width > box.right ||
                   desc.Top + desc.Height > box.bottom))
        return false; // the file changed since it was scanned
    auto readRow = [&](int row) {
        uint8_t* line = canvas.data() + static_cast<size_t>(desc.Top - box.top + row) * static_cast<size_t>(box.Width()) +
                        static_cast<size_t>(desc.Left - box.left);
        return desc.Width == 0 || DGifGetLine(gif, line, desc.Width) != GIF_ERROR;
    };
    if (empty)
        return SkipImageData(gif);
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
    SFrameBox box;
    if (FindFrameBox(this, &box)) {
        *width = box.Width();
        *height = box.Height();
        return true;
    }
    // A file that cannot be decoded still tells its screen, for the caller to refuse.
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
    m_records.clear();
    image->FreePixels();
    image->frameCount = 0;
    image->frameDelays.clear();
    SetSource(data);
    SFrameBox box;
    if (!FindFrameBox(this, &box) ||
        CDecodedImage::ByteSize(1, box.Width(), box.Height()) > CDecodedImage::kMaxPixelBytes)
        return false;
    SetSource(data);
    GifHandle gif = OpenGif(this);
    if (!gif)
        return false;
    image->width = box.Width();
    image->height = box.Height();
    std::vector<uint8_t> canvas(static_cast<size_t>(image->width) * static_cast<size_t>(image->height),
                                static_cast<uint8_t>(gif->SBackGroundColor));
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    bool good = true;
    while (good && type != TERMINATE_RECORD_TYPE) {
        if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR)
            break;
        if (type == IMAGE_DESC_RECORD_TYPE) {
            good = DGifGetImageDesc(gif.get()) != GIF_ERROR && ReadImageInto(gif.get(), box, canvas) &&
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
