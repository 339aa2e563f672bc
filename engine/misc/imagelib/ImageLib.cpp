/*
 * Picks a decoder for a picture and runs it. The extension of the path is tried first and the
 * leading bytes of the data second, so a known extension wins even when the content is of another
 * format. DecodeImage starts from a path and maps the file when needed, while DecodeImageFile and
 * GetImageFileInfo work on a block the caller already holds and leave its release to the caller.
 */
#include "engine/misc/imagelib/ImageLib.h"

#include "engine/core/Log.h"
#include "engine/core/TextConversion.h"
#include "engine/fs/FileAccessList.h"
#include "engine/misc/imagelib/BmpDecoder.h"
#include "engine/misc/imagelib/GifDecoder.h"
#include "engine/misc/imagelib/JpegDecoder.h"
#include "engine/misc/imagelib/PngDecoder.h"
#include "engine/misc/imagelib/jpeg2k/Jpeg2kDecoder.h"

#include <cstring>

namespace zj::misc::imagelib {

namespace {

constexpr const char* kChannel = "imagelib";

char16_t LowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

// The count is passed explicitly because a signature may contain zero bytes, at which a string
// comparison would stop.
bool StartsWith(const zj::fs::CDataBlock& block, const char* bytes, size_t count)
{
    return block.size >= count && std::memcmp(block.data, bytes, count) == 0;
}

void LogUnknownSignature() { zj::core::GetLog().Write(kChannel, 3, "Image type does not satisfy any of known signatures."); }

// The decoder of a known extension, or null.
std::shared_ptr<CImageDecoder> DecoderForExtension(std::u16string_view extension)
{
    if (IsExtension(extension, "png"))
        return std::make_shared<CPngDecoder>();
    if (IsExtension(extension, "jpg"))
        return std::make_shared<CJpegDecoder>();
    if (IsExtension(extension, "gif"))
        return std::make_shared<CGifDecoder>();
    if (IsExtension(extension, "bmp"))
        return std::make_shared<CBmpDecoder>();
    if (IsExtension(extension, "j2k"))
        return std::make_shared<CJpeg2kDecoder>(CJpeg2kDecoder::kCodestream);
    if (IsExtension(extension, "jp2"))
        return std::make_shared<CJpeg2kDecoder>(CJpeg2kDecoder::kJp2);
    if (IsExtension(extension, "jpt"))
        return std::make_shared<CJpeg2kDecoder>(CJpeg2kDecoder::kJpt);
    if (IsExtension(extension, "j2c") || IsExtension(extension, "jpc"))
        return std::make_shared<CJpeg2kDecoder>(CJpeg2kDecoder::kCodestream);
    return nullptr;
}

// Passing a null out block keeps SelectDecoderByName from mapping the file, since the data is
// already at hand. A non-empty path with an unknown extension is therefore logged even if the
// signature then finds a decoder; an empty path goes to the signature silently.
std::shared_ptr<CImageDecoder> DecoderFor(const zj::fs::CPath& path, const zj::fs::CDataBlock& block)
{
    std::shared_ptr<CImageDecoder> decoder = SelectDecoderByName(path, nullptr);
    return decoder ? decoder : SelectDecoderBySignature(block);
}

} // namespace

std::u16string GetFileExtension(std::u16string_view path)
{
    // "a/b.tar.PNG" gives "PNG". Without a dot the whole text is returned, so a path that is just
    // "png" counts as that extension.
    const size_t dot = path.rfind(u'.');
    return std::u16string(dot == std::u16string_view::npos ? path : path.substr(dot + 1));
}

bool IsExtension(std::u16string_view extension, std::string_view word)
{
    if (extension.size() != word.size())
        return false;
    for (size_t i = 0; i < word.size(); ++i) {
        if (extension[i] > 127 || LowerAscii(extension[i]) != LowerAscii(static_cast<char16_t>(word[i])))
            return false;
    }
    return true;
}

std::shared_ptr<CImageDecoder> SelectDecoderByName(const zj::fs::CPath& path, zj::fs::CDataBlock* outBlock)
{
    if (path.IsEmpty())
        return nullptr;
    std::u16string text = path.GetText();
    for (char16_t& c : text) {
        if (c == u'\\')
            c = u'/';
    }
    if (std::shared_ptr<CImageDecoder> decoder = DecoderForExtension(GetFileExtension(text)))
        return decoder;
    // Without an out block there is nowhere to hand over a mapped file, so the search by name ends
    // here.
    if (outBlock == nullptr) {
        zj::core::GetLog().Write(kChannel, 3, "Image type must be png, jpg, gif, bmp, j2k, jp2, jpt, j2c, jpc. File: '%s'",
                                 zj::core::ToUtf8(path).c_str());
        return nullptr;
    }
    zj::fs::CDataBlock block;
    if (!zj::fs::GetDefaultFileAccessList().MapFile(path, &block))
        return nullptr;
    std::shared_ptr<CImageDecoder> decoder = SelectDecoderBySignature(block);
    // The mapping has one owner at a time: it passes to the caller together with the decoder, or
    // is released here when no signature fits. A caller that gets a decoder must check outBlock,
    // which stays untouched when the extension alone decided.
    if (decoder)
        *outBlock = block;
    else
        zj::fs::CDataBlock::Release(&block);
    return decoder;
}

std::shared_ptr<CImageDecoder> SelectDecoderBySignature(const zj::fs::CDataBlock& block)
{
    // Blocks of kind kBlockNotOwned are turned away before their bytes are looked at, and without
    // a log entry, so for them only the extension can select a decoder.
    if (block.data == nullptr || block.size == 0 || block.kind == zj::fs::kBlockNotOwned)
        return nullptr;
    const uint32_t n = block.size;
    if (n > 7 && StartsWith(block, "\x89PNG\r\n\x1A\n", 8))
        return std::make_shared<CPngDecoder>();
    if (n > 2 && StartsWith(block, "\xFF\xD8\xFF", 3))
        return std::make_shared<CJpegDecoder>();
    if ((n > 5 && StartsWith(block, "GIF87a", 6)) || (n >= 6 && StartsWith(block, "GIF89a", 6)))
        return std::make_shared<CGifDecoder>();
    if (n > 1 && StartsWith(block, "BM", 2))
        return std::make_shared<CBmpDecoder>();
    // This signature begins with three zero bytes, and the explicit length of 12 makes them part
    // of the comparison.
    if (n >= 12 && StartsWith(block, "\x00\x00\x00\x0CjP  \r\n\x87\n", 12))
        return std::make_shared<CJpeg2kDecoder>(CJpeg2kDecoder::kJp2);
    // The signatures left to try are 4 bytes long, so a shorter block cannot match any of them.
    if (n <= 3) {
        LogUnknownSignature();
        return nullptr;
    }
    if (StartsWith(block, "\r\n\x87\n", 4))
        return std::make_shared<CJpeg2kDecoder>(CJpeg2kDecoder::kJp2);
    if (StartsWith(block, "\xFF\x4F\xFF\x51", 4))
        return std::make_shared<CJpeg2kDecoder>(CJpeg2kDecoder::kCodestream);
    LogUnknownSignature();
    return nullptr;
}

bool DecodeImage(const zj::fs::CPath& path, CDecodedImage* image)
{
    zj::fs::CDataBlock block;
    std::shared_ptr<CImageDecoder> decoder = SelectDecoderByName(path, &block);
    if (!decoder)
        return false;
    bool decoded = false;
    // Data in the block means the file was mapped to read its signature, so that mapping is
    // decoded and then released here. Otherwise the extension chose the decoder and nothing is
    // mapped yet, which DecodeFile takes care of.
    if (block.data != nullptr) {
        decoded = decoder->Decode(block, image);
        zj::fs::CDataBlock::Release(&block);
    } else {
        decoded = decoder->DecodeFile(path, image);
    }
    // Set only after success, so a failed decode does not label the picture with a file it does
    // not hold.
    if (decoded)
        image->sourcePath = path;
    return decoded;
}

bool DecodeImageFile(const zj::fs::CPath& path, CDecodedImage* image, const zj::fs::CDataBlock& block)
{
    std::shared_ptr<CImageDecoder> decoder = DecoderFor(path, block);
    if (!decoder || !decoder->Decode(block, image))
        return false;
    // Clears a path left from an earlier decode into the same object, as these pixels came from a
    // block; the path argument only helped to choose the decoder.
    image->sourcePath = zj::fs::CPath();
    return true;
}

bool GetImageFileInfo(const zj::fs::CPath& path, int* width, int* height, const zj::fs::CDataBlock& block)
{
    std::shared_ptr<CImageDecoder> decoder = DecoderFor(path, block);
    return decoder && decoder->GetInfo(block, width, height);
}

} // namespace zj::misc::imagelib
