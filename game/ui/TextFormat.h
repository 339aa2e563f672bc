#pragma once

// The wide texts that the game's labels show for numbers, clock times and formats.
#include "engine/core/Geometry.h"

#include <cstdint>
#include <string>

namespace game {

// value in decimal with separator between groups of three digits ("-1,234"). A separator
// of 0 cuts the text there.
std::u16string FormatNumberWithSeparator(int32_t value, char16_t separator);
// hh:mm:ss (at least two hour digits, up to four), or mm:ss when omitZeroHours is set and
// the hours are 0. Negative counts are shown as 0.
std::u16string FormatTime(int32_t seconds, bool omitZeroHours);
// The same with ".ttt" thousandths.
std::u16string FormatTimeMs(int32_t milliseconds, bool omitZeroHours);
// printf-style formatting read as UTF-8; results of 512 bytes or more are cut at a
// character boundary below that.
std::u16string FormatToWide(const char* format, ...) __attribute__((format(printf, 1, 2)));
float PointDistance(const zj::misc::CVector2& a, const zj::misc::CVector2& b);

} // namespace game
