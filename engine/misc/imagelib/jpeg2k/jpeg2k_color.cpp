/*
 * Turns the luma and chroma planes of an OpenJPEG image into full-size red, green and blue planes.
 * color_sycc_to_rgb picks a layout from the sampling steps of the components, and the three named
 * converters pass its block size to ConvertPlanes. The new planes are filled completely before the
 * old ones are replaced, so a failed conversion leaves the image as it was.
 */
#include "engine/misc/imagelib/jpeg2k/jpeg2k_color.h"

#include <openjpeg.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace zj::misc::imagelib {

namespace {

int32_t Clamp(int64_t value, int64_t maximum) { return static_cast<int32_t>(std::clamp<int64_t>(value, 0, maximum)); }

// Converts with one chroma sample per sx x sy block of luma; the last column and row
// of odd sizes take the last chroma sample.
bool ConvertPlanes(opj_image_t* image, OPJ_UINT32 sx, OPJ_UINT32 sy)
{
    opj_image_comp_t* comps = image->comps;
    const OPJ_UINT32 width = comps[0].w;
    const OPJ_UINT32 height = comps[0].h;
    const OPJ_UINT32 chromaWidth = std::min(comps[1].w, comps[2].w);
    const OPJ_UINT32 chromaHeight = std::min(comps[1].h, comps[2].h);
    // Empty planes would make the clamps below wrap at chromaHeight - 1. A precision above 31 bits
    // would give a maximum that does not fit the 32-bit samples.
    if (width == 0 || height == 0 || chromaWidth == 0 || chromaHeight == 0 || comps[0].data == nullptr ||
        comps[1].data == nullptr || comps[2].data == nullptr || comps[0].prec == 0 || comps[0].prec > 31)
        return false;
    const size_t count = static_cast<size_t>(width) * height;
    // The library frees each plane on its own, so each is an allocation of its own.
    OPJ_INT32* planes[3] = {};
    for (OPJ_INT32*& plane : planes)
        plane = static_cast<OPJ_INT32*>(opj_image_data_alloc(count * sizeof(OPJ_INT32)));
    // Some of the three may have been allocated, so all are freed; the null ones do no harm.
    if (planes[0] == nullptr || planes[1] == nullptr || planes[2] == nullptr) {
        for (OPJ_INT32* plane : planes)
            opj_image_data_free(plane);
        return false;
    }
    // Chroma is stored around half the range: for 8 bits the offset is 128 and the maximum 255.
    const int64_t offset = int64_t{1} << (comps[0].prec - 1);
    const int64_t maximum = (int64_t{1} << comps[0].prec) - 1;
    for (OPJ_UINT32 y = 0; y < height; ++y) {
        // With 5 rows of luma and 2 of chroma, row 4 gives 4 / 2 = 2 and is held at row 1.
        const OPJ_UINT32 cy = std::min(y / sy, chromaHeight - 1);
        for (OPJ_UINT32 x = 0; x < width; ++x) {
            const OPJ_UINT32 cx = std::min(x / sx, chromaWidth - 1);
            const size_t at = static_cast<size_t>(y) * width + x;
            const int64_t luma = comps[0].data[at];
            const int64_t cb = comps[1].data[static_cast<size_t>(cy) * comps[1].w + cx] - offset;
            const int64_t cr = comps[2].data[static_cast<size_t>(cy) * comps[2].w + cx] - offset;
            // At 8 bits, luma 100 with chroma 128 and 228 gives cb 0 and cr 100, so red is 240,
            // green 29 and blue 100. Results outside the range are clamped, not wrapped.
            planes[0][at] = Clamp(luma + static_cast<int64_t>(1.402 * cr), maximum);
            planes[1][at] = Clamp(luma - static_cast<int64_t>(0.344 * cb + 0.714 * cr), maximum);
            planes[2][at] = Clamp(luma + static_cast<int64_t>(1.772 * cb), maximum);
        }
    }
    // The old planes can go only now, because every pixel reads all three. The steps become 1 as
    // chroma now has a sample for each pixel, and components after the third are left alone.
    for (int i = 0; i < 3; ++i) {
        opj_image_data_free(comps[i].data);
        comps[i].data = planes[i];
        comps[i].w = width;
        comps[i].h = height;
        comps[i].dx = 1;
        comps[i].dy = 1;
        comps[i].x0 = comps[0].x0;
        comps[i].y0 = comps[0].y0;
        comps[i].prec = comps[0].prec;
        comps[i].sgnd = 0;
    }
    image->color_space = OPJ_CLRSPC_SRGB;
    return true;
}

} // namespace

bool sycc420_to_rgb(opj_image* image) { return ConvertPlanes(image, 2, 2); }

bool sycc422_to_rgb(opj_image* image) { return ConvertPlanes(image, 2, 1); }

bool sycc444_to_rgb(opj_image* image) { return ConvertPlanes(image, 1, 1); }

void color_sycc_to_rgb(opj_image* image)
{
    if (image->numcomps <= 2) {
        image->color_space = OPJ_CLRSPC_GRAY;
        return;
    }
    const opj_image_comp_t* comps = image->comps;
    // Both chroma planes must have the same steps; a mixed layout matches none of the cases.
    const auto factors = [&](OPJ_UINT32 dx, OPJ_UINT32 dy) {
        return comps[1].dx == dx && comps[1].dy == dy && comps[2].dx == dx && comps[2].dy == dy;
    };
    bool converted = false;
    // The converters read luma one sample per pixel, so a subsampled luma plane is not converted.
    if (comps[0].dx == 1 && comps[0].dy == 1) {
        if (factors(2, 2))
            converted = sycc420_to_rgb(image);
        else if (factors(2, 1))
            converted = sycc422_to_rgb(image);
        else if (factors(1, 1))
            converted = sycc444_to_rgb(image);
    }
    if (!converted)
        std::fprintf(stderr, "%s:%d:color_sycc_to_rgb\n\tCAN NOT CONVERT\n", __FILE__, __LINE__);
}

} // namespace zj::misc::imagelib
