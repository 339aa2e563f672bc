#pragma once

struct opj_image;

namespace zj::misc::imagelib {

// Turns an sYCC image into RGB in place: the three planes become full-size red, green
// and blue planes and the colour space sRGB. Images of two components or fewer are
// only marked grey. A layout other than 4:2:0, 4:2:2 or 4:4:4 is reported on the
// standard error stream and left unchanged.
void color_sycc_to_rgb(opj_image* image);

// The converters of the three layouts; false when the planes cannot be had.
bool sycc420_to_rgb(opj_image* image);
bool sycc422_to_rgb(opj_image* image);
bool sycc444_to_rgb(opj_image* image);

} // namespace zj::misc::imagelib
