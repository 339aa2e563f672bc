#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Numbers in the attributes of level and scene files, independent of the locale.
namespace qe::dump {

// An optional sign and decimal digits whose value fits 32 bits (-2^31 to 2^32 - 1),
// stored as its 32-bit pattern; the empty text is 0. False for anything else.
bool ParseDecimal32(std::string_view text, uint32_t* out);
// A float as "%f" reads it, filling the whole text; the empty text is 0.
bool ParseFloat(std::string_view text, float* out);
// count numbers as a "%f %f ..." scan reads them; numbers that are missing read 0.
void ScanFloats(std::string_view text, float* out, size_t count);
// count numbers as a "%i %i ..." scan reads them ("0x" hexadecimal, a leading "0"
// octal); numbers that are missing read 0.
void ScanIntegers(std::string_view text, int32_t* out, size_t count);

} // namespace qe::dump
