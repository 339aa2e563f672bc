// The game widget's number readers over layout texts: the input up to its first line break
// is read by ParseIntValue, the rest as a button's "bounce_params", then stepped on a size
// taken from the first two numbers. Every reading must end without undefined behaviour.
#include "game/app/Value.h"
#include "game/ui/AnimatedValues.h"
#include "engine/core/SettingsGroup.h"
#include "game/ui/Widget.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t cut = input.find('\n');
    // ParseIntValue reads a NUL-terminated text, so an embedded NUL ends it early.
    const std::string first = input.substr(0, cut);
    const std::string rest = cut == std::string::npos ? std::string() : input.substr(cut + 1);

    static game::ui::CWidget* const widget = new game::ui::CWidget(zj::core::CSettingsGroup::GetEmptyKey(), 0, 0);
    int32_t value = 0;
    widget->ParseIntValue(first.c_str(), value);

    game::ButtonBounce bounce{game::Value()};
    bounce.LoadPixelAmplitudes(rest);
    bounce.UpdateForSize(static_cast<float>(value & 0xFFF), static_cast<float>(bounce.GetXPixels() & 0xFFF));
    bounce.Step(0.5f);
    return 0;
}
