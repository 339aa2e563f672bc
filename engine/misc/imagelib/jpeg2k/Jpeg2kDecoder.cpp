/*
 * Decodes JPEG 2000 data held in memory into BGRA8 pixels, or reads only its size. Both public
 * calls end in Run, which checks the size marker in the raw bytes first, then gives OpenJPEG a
 * stream whose callbacks move one shared SRegion over the data. After the header is read the path
 * splits: a size request returns there, while a decode checks the memory needed, decodes, turns
 * sYCC into RGB and converts the planes. The order matters, since each limit is checked before the
 * library call that would spend the memory.
 */
#include "engine/misc/imagelib/jpeg2k/Jpeg2kDecoder.h"

#include "engine/core/Log.h"
#include "engine/misc/imagelib/jpeg2k/jpeg2k_color.h"

#include <openjpeg.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace zj::misc::imagelib {

namespace {

constexpr const char* kChannel = "jpeg2k";

// The cursor shared by the three stream callbacks. They keep position between 0 and size, so the
// subtractions size - position cannot wrap.
struct SRegion {
    const uint8_t* data;
    uint64_t size;
    uint64_t position;
};

// Copies at most what is left: with size 100 and position 90, a request for 64 bytes gives 10. The
// next call returns -1, OpenJPEG's sign for the end of the stream; a 0 would not say that.
OPJ_SIZE_T ReadStream(void* buffer, OPJ_SIZE_T count, void* user)
{
    auto* region = static_cast<SRegion*>(user);
    if (region->position >= region->size)
        return static_cast<OPJ_SIZE_T>(-1);
    const uint64_t taken = std::min<uint64_t>(count, region->size - region->position);
    std::memcpy(buffer, region->data + region->position, static_cast<size_t>(taken));
    region->position += taken;
    return static_cast<OPJ_SIZE_T>(taken);
}

// Moves by count, which may be negative, and returns the distance really moved. With size 100 and
// position 90, a skip of 20 stops at 100 and returns 10.
OPJ_OFF_T SkipStream(OPJ_OFF_T count, void* user)
{
    auto* region = static_cast<SRegion*>(user);
    const int64_t target = std::clamp<int64_t>(static_cast<int64_t>(region->position) + count, 0,
                                               static_cast<int64_t>(region->size));
    const OPJ_OFF_T skipped = target - static_cast<int64_t>(region->position);
    region->position = static_cast<uint64_t>(target);
    return skipped;
}

// A position equal to size is accepted; the next read then reports the end. A refused seek leaves
// the cursor where it was.
OPJ_BOOL SeekStream(OPJ_OFF_T position, void* user)
{
    auto* region = static_cast<SRegion*>(user);
    if (position < 0 || static_cast<uint64_t>(position) > region->size)
        return OPJ_FALSE;
    region->position = static_cast<uint64_t>(position);
    return OPJ_TRUE;
}

// The library's messages end with a line break, which the log adds itself.
void LogLibraryMessage(int level, const char* message)
{
    std::string text = message != nullptr ? message : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    // The text goes in as an argument, not as the format, so a percent sign in a library message
    // is printed as it is.
    zj::core::GetLog().Write(kChannel, level, "%s", text.c_str());
}

void OnInfo(const char* message, void*) { LogLibraryMessage(1, message); }
void OnWarning(const char* message, void*) { LogLibraryMessage(2, message); }
void OnError(const char* message, void*) { LogLibraryMessage(3, message); }

// Logs at the level OnError uses and gives false, so a caller can log and leave in one return
// statement.
bool Fail(const char* message)
{
    zj::core::GetLog().Write(kChannel, 3, "%s", message);
    return false;
}

struct CStreamCloser {
    void operator()(opj_stream_t* stream) const { opj_stream_destroy(stream); }
};
struct CCodecCloser {
    void operator()(opj_codec_t* codec) const { opj_destroy_codec(codec); }
};
struct CImageCloser {
    void operator()(opj_image_t* image) const { opj_image_destroy(image); }
};

// The kind comes unchecked from the constructor as a plain int, so an unknown value ends here with
// false and format untouched.
bool CodecFormat(int kind, OPJ_CODEC_FORMAT* format)
{
    switch (kind) {
    case CJpeg2kDecoder::kCodestream:
        *format = OPJ_CODEC_J2K;
        return true;
    case CJpeg2kDecoder::kJp2:
        *format = OPJ_CODEC_JP2;
        return true;
    case CJpeg2kDecoder::kJpt:
        *format = OPJ_CODEC_JPT;
        return true;
    default:
        return false;
    }
}

// The sample of a component for output pixel (x, y), its position clamped to the plane.
int32_t SampleAt(const opj_image_comp_t& comp, uint32_t x, uint32_t y)
{
    // Subsampled planes have fewer samples than the picture has pixels. With dx 2 and w 3, x = 5
    // reads column 2, and x = 6 would give 3 but is held at 2. A dx of 0 counts as 1. The plane
    // must not be empty, since w - 1 would wrap; ConvertToBgra refuses such planes beforehand.
    const uint32_t cx = std::min(x / std::max<uint32_t>(comp.dx, 1), comp.w - 1);
    const uint32_t cy = std::min(y / std::max<uint32_t>(comp.dy, 1), comp.h - 1);
    return comp.data[static_cast<size_t>(cy) * comp.w + cx];
}

uint8_t ComponentValue(const opj_image_comp_t& comp, uint32_t x, uint32_t y)
{
    return ScaleJpeg2kSample(SampleAt(comp, x, y), comp.prec, comp.sgnd != 0);
}

// Writes one component as opaque grey, three as opaque colour, and four or more with the fourth as
// alpha; components after the fourth are not shown. On false the picture may already have its size
// set, so the caller frees it.
bool ConvertToBgra(const opj_image_t* source, CDecodedImage* image)
{
    const uint32_t count = source->numcomps;
    if (count == 2 || count == 0)
        return Fail("Unsupported input data.");
    // Every component is checked, even those that are not shown. SampleAt and ScaleJpeg2kSample
    // rely on planes with data, sides above 0 and a precision of 1 to 32.
    for (uint32_t i = 0; i < count; ++i) {
        const opj_image_comp_t& comp = source->comps[i];
        if (comp.data == nullptr || comp.w == 0 || comp.h == 0 || comp.prec == 0 || comp.prec > 32)
            return Fail("Unsupported input data.");
    }
    // The order of the corners is tested first, because the differences are unsigned and would
    // wrap to huge sizes.
    if (source->x1 <= source->x0 || source->y1 <= source->y0 || source->x1 - source->x0 > INT32_MAX ||
        source->y1 - source->y0 > INT32_MAX)
        return false;
    image->width = static_cast<int>(source->x1 - source->x0);
    image->height = static_cast<int>(source->y1 - source->y0);
    if (!image->AllocatePixels(1))
        return false;
    uint8_t* out = image->pixels;
    const opj_image_comp_t* comps = source->comps;
    for (uint32_t y = 0; y < static_cast<uint32_t>(image->height); ++y) {
        for (uint32_t x = 0; x < static_cast<uint32_t>(image->width); ++x, out += 4) {
            if (count == 1) {
                out[0] = out[1] = out[2] = ComponentValue(comps[0], x, y);
                out[3] = 255;
            } else {
                // The components come as red, green, blue, while the picture stores blue first, so
                // 0 and 2 change places.
                out[0] = ComponentValue(comps[2], x, y);
                out[1] = ComponentValue(comps[1], x, y);
                out[2] = ComponentValue(comps[0], x, y);
                out[3] = count >= 4 ? ComponentValue(comps[3], x, y) : 255;
            }
        }
    }
    image->frameCount = 1;
    return true;
}

uint32_t BigEndian32(const uint8_t* at)
{
    return uint32_t{at[0]} << 24 | uint32_t{at[1]} << 16 | uint32_t{at[2]} << 8 | at[3];
}

// Where the codestream starts: at once for a raw codestream, in the "jp2c" box of a JP2
// file; the size of the data when it cannot be found.
uint64_t CodestreamStart(const uint8_t* data, uint64_t size, int kind)
{
    if (kind == CJpeg2kDecoder::kCodestream)
        return 0;
    if (kind != CJpeg2kDecoder::kJp2)
        return size;
    // Walks the boxes of the file: four bytes of length, four of type, then the content. For
    // example, boxes of 12, 20 and 45 bytes put the next one at 77; if that is "jp2c" with a plain
    // length, the codestream starts at 85.
    for (uint64_t at = 0; at + 8 <= size;) {
        uint64_t length = BigEndian32(data + at);
        uint64_t header = 8;
        // A length of 1 means that the real one follows the type as 64 bits, making the box header
        // 16 bytes. A length of 0 means that the box runs to the end of the data.
        if (length == 1) {
            if (at + 16 > size)
                return size;
            length = uint64_t{BigEndian32(data + at + 8)} << 32 | BigEndian32(data + at + 12);
            header = 16;
        } else if (length == 0) {
            length = size - at;
        }
        // Tested before the length is checked, so the codestream is found even when its own box
        // declares a wrong length.
        if (std::memcmp(data + at + 4, "jp2c", 4) == 0)
            return at + header;
        // A length shorter than the box header could keep the walk from moving on, and one past
        // the end would leave the data.
        if (length < header || length > size - at)
            return size;
        at += length;
    }
    return size;
}

// OpenJPEG sets up every tile while it reads the main header: a few bytes declaring tiny
// tiles cost it seconds and hundreds of MiB. At most as many tiles as a picture at the
// limit has of 64 x 64 pixels.
constexpr uint64_t kMaxTiles = CDecodedImage::kMaxPixelBytes / (64 * 64 * 4);

// Checks the size marker (SIZ) before OpenJPEG reads anything: false for a codestream
// whose tile count, or (when decoding) whose picture, is beyond the limit. One that
// cannot be found or read is left to OpenJPEG to refuse.
bool SizeMarkerFits(const uint8_t* data, uint64_t size, int kind, bool decoding)
{
    // A JPT stream gets size as its start, so nothing is left to examine and it passes on to
    // OpenJPEG.
    const uint64_t start = CodestreamStart(data, size, kind);
    constexpr uint64_t kSizeMarkerBytes = 42; // SOC, SIZ, Lsiz, Rsiz, eight sizes, Csiz
    if (start > size || size - start < kSizeMarkerBytes)
        return true;
    const uint8_t* c = data + start;
    const uint32_t markerLength = uint32_t{c[4]} << 8 | c[5];
    const uint32_t components = uint32_t{c[40]} << 8 | c[41];
    // The marker's length must agree with its component count, for example 47 for three
    // components. Otherwise the fields below are not relied on.
    if (c[0] != 0xFF || c[1] != 0x4F || c[2] != 0xFF || c[3] != 0x51 || markerLength != 38 + 3 * components)
        return true;
    const uint64_t x1 = BigEndian32(c + 8), y1 = BigEndian32(c + 12);
    const uint64_t x0 = BigEndian32(c + 16), y0 = BigEndian32(c + 20);
    const uint64_t tileWidth = BigEndian32(c + 24), tileHeight = BigEndian32(c + 28);
    const uint64_t tileX0 = BigEndian32(c + 32), tileY0 = BigEndian32(c + 36);
    if (x1 <= x0 || y1 <= y0 || tileX0 > x0 || tileY0 > y0 || tileWidth == 0 || tileHeight == 0)
        return true;
    // The picture limit holds only when decoding, so GetInfo can report a size that Decode
    // refuses. The tile limit holds for both, as both read the main header.
    if (decoding && CDecodedImage::ByteSize(1, static_cast<int64_t>(x1 - x0), static_cast<int64_t>(y1 - y0)) >
                        CDecodedImage::kMaxPixelBytes)
        return Fail("The picture is larger than allowed.");
    // Rounds up so that a partly filled tile counts: 1000 columns with tiles 256 wide give 1255 /
    // 256 = 4. The values are 64-bit, so neither the sums nor the product of two counts below 2^32
    // can overflow.
    const uint64_t columns = (x1 - tileX0 + tileWidth - 1) / tileWidth;
    const uint64_t rows = (y1 - tileY0 + tileHeight - 1) / tileHeight;
    if (columns * rows > kMaxTiles)
        return Fail("The picture has more tiles than allowed.");
    return true;
}

// The decoded planes, 32 bits a sample, and the picture made of them stay within the limit.
bool HeaderFitsTheLimit(const opj_image_t* picture)
{
    if (picture->x1 <= picture->x0 || picture->y1 <= picture->y0)
        return true; // refused by the conversion
    if (CDecodedImage::ByteSize(1, picture->x1 - picture->x0, picture->y1 - picture->y0) >
        CDecodedImage::kMaxPixelBytes)
        return false;
    // The planes are summed apart from the picture because many components can pass the limit
    // while the picture does not. Three planes of 1000 x 1000 take 12,000,000 bytes.
    uint64_t planes = 0;
    for (uint32_t i = 0; i < picture->numcomps; ++i) {
        planes += uint64_t{picture->comps[i].w} * picture->comps[i].h * sizeof(OPJ_INT32);
        if (planes > CDecodedImage::kMaxPixelBytes)
            return false;
    }
    return true;
}

} // namespace

uint8_t ScaleJpeg2kSample(int32_t value, uint32_t precision, bool isSigned)
{
    if (precision == 0 || precision > 32)
        return 0;
    // Worked out in 64 bits, since a precision of 32 needs 1 << 32.
    const int64_t maximum = (int64_t{1} << precision) - 1;
    int64_t v = value;
    // Moves the signed range up to start at 0: for 8 bits, -128 becomes 0 and 127 becomes 255.
    if (isSigned)
        v += int64_t{1} << (precision - 1);
    v = std::clamp<int64_t>(v, 0, maximum);
    const int p = static_cast<int>(precision);
    // Keeps the top eight bits: the 12-bit maximum 4095 >> 4 is 255.
    if (p > 8)
        return static_cast<uint8_t>((v >> (p - 8)) & 0xFF);
    // Shifts the value to the top of the byte and fills the low bits with its own high bits. For 5
    // bits, 31 gives 248 + 7 = 255; 8 bits come out unchanged.
    if (p >= 4)
        return static_cast<uint8_t>(std::min<int64_t>(((v >> (2 * p - 8)) & 0xFF) + ((v << (8 - p)) & 0xFF), 255));
    // Under 4 bits the pattern is repeated until it fills the byte.
    int64_t filled = 0;
    int bits = 0;
    // With 3 bits, the value 5 (101) is written three times as 101101101, which is 365; dropping
    // the one surplus bit gives 182.
    for (; bits < 8; bits += p)
        filled = filled << p | v;
    return static_cast<uint8_t>(filled >> (bits - 8));
}

bool CJpeg2kDecoder::GetInfo(const zj::fs::CDataBlock& data, int* width, int* height)
{
    return Run(data, width, height, nullptr);
}

bool CJpeg2kDecoder::Decode(const zj::fs::CDataBlock& data, CDecodedImage* image)
{
    // Done before anything can fail, so a refused file does not leave the pixels of an earlier
    // decode behind.
    image->FreePixels();
    return Run(data, nullptr, nullptr, image);
}

bool CJpeg2kDecoder::Run(const zj::fs::CDataBlock& data, int* width, int* height, CDecodedImage* image)
{
    SetSource(data);
    SRegion region{GetSourceData(), GetSourceSize(), 0};
    OPJ_CODEC_FORMAT format = OPJ_CODEC_UNKNOWN;
    if (!CodecFormat(m_kind, &format))
        return false;
    // Must come before opj_read_header, which is where the cost of a huge tile count arises.
    if (region.data != nullptr && !SizeMarkerFits(region.data, region.size, m_kind, image != nullptr))
        return false;
    std::unique_ptr<opj_stream_t, CStreamCloser> stream(opj_stream_create(region.size, OPJ_TRUE));
    if (!stream)
        return Fail("Failed to create the stream.");
    opj_stream_set_read_function(stream.get(), ReadStream);
    opj_stream_set_skip_function(stream.get(), SkipStream);
    opj_stream_set_seek_function(stream.get(), SeekStream);
    // No free function is given because region lives on this stack frame. It is declared before
    // the stream, so it outlives it.
    opj_stream_set_user_data(stream.get(), &region, nullptr);
    opj_stream_set_user_data_length(stream.get(), region.size);

    std::unique_ptr<opj_codec_t, CCodecCloser> codec(opj_create_decompress(format));
    if (!codec)
        return Fail("Failed to setup the decoder.");
    opj_set_info_handler(codec.get(), OnInfo, nullptr);
    opj_set_warning_handler(codec.get(), OnWarning, nullptr);
    opj_set_error_handler(codec.get(), OnError, nullptr);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    if (!opj_setup_decoder(codec.get(), &parameters))
        return Fail("Failed to setup the decoder.");

    opj_image_t* header = nullptr;
    const bool read = opj_read_header(stream.get(), codec.get(), &header) != OPJ_FALSE;
    // Takes ownership before the result is tested, so a header image left by a failed read is
    // released too.
    std::unique_ptr<opj_image_t, CImageCloser> picture(header);
    if (!read || !picture)
        return Fail("Failed to read the header.");
    if (image == nullptr) {
        *width = static_cast<int>(picture->x1 - picture->x0);
        *height = static_cast<int>(picture->y1 - picture->y0);
        return true;
    }
    if (!HeaderFitsTheLimit(picture.get()))
        return Fail("The picture is larger than allowed.");
    // The default parameters leave all four corners at 0, which OpenJPEG takes as the whole
    // picture.
    if (!opj_set_decode_area(codec.get(), picture.get(), parameters.DA_x0, parameters.DA_y0, parameters.DA_x1,
                             parameters.DA_y1))
        return Fail("Failed to set the decoded area.");
    if (!opj_decode(codec.get(), stream.get(), picture.get()) || !opj_end_decompress(codec.get(), stream.get()))
        return Fail("Failed to decode image.");
    // Has to run before the conversion to BGRA, which takes the first three components as red,
    // green and blue.
    if (picture->color_space == OPJ_CLRSPC_SYCC)
        color_sycc_to_rgb(picture.get());
    if (!ConvertToBgra(picture.get(), image)) {
        image->FreePixels();
        return false;
    }
    return true;
}

} // namespace zj::misc::imagelib
