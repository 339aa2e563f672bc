#pragma once

#include "engine/fs/DataBlock.h"
#include "engine/fs/Path.h"
#include "engine/misc/imagelib/DecodedImage.h"
#include "engine/misc/imagelib/ImageDecoder.h"

#include <memory>
#include <string>
#include <string_view>

namespace zj::misc::imagelib {

// The text after the last '.' of a path, or the whole path when it has none.
std::u16string GetFileExtension(std::u16string_view path);
// Equality of an extension with an ASCII word, ASCII case ignored; characters above
// 127 never match.
bool IsExtension(std::u16string_view extension, std::string_view word);

// The decoder for a path's extension: png, jpg, gif, bmp, j2k, jp2, jpt, j2c, jpc. For
// another name with an out block, the file is mapped and chosen by its signature (the
// block goes to the caller when a decoder was found); without one the unknown type is
// logged. Null when nothing fits.
std::shared_ptr<CImageDecoder> SelectDecoderByName(const zj::fs::CPath& path, zj::fs::CDataBlock* outBlock);
// The decoder for the first bytes of an owned block (kind not 0); null otherwise.
std::shared_ptr<CImageDecoder> SelectDecoderBySignature(const zj::fs::CDataBlock& block);

// Decodes a file; on success the picture's source path is path.
bool DecodeImage(const zj::fs::CPath& path, CDecodedImage* image);
// Decodes a block, choosing by the path's name, else by the block's signature; on
// success the source path is empty.
bool DecodeImageFile(const zj::fs::CPath& path, CDecodedImage* image, const zj::fs::CDataBlock& block);
// The size from a block's header, with the same choice of decoder.
bool GetImageFileInfo(const zj::fs::CPath& path, int* width, int* height, const zj::fs::CDataBlock& block);

} // namespace zj::misc::imagelib
