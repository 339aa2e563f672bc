/*
 * Turns the text attributes of a layout node into numbers and booleans. The readers go through one
 * lookup that tells absent from empty, and the two number readers share one template. The output
 * is written on success alone, so a caller can preset a default and ignore the result.
 */
#include "engine/gui/WidgetAttributes.h"

#include "engine/core/Log.h"
#include "engine/res/KeyStringValue.h"

#include <charconv>
#include <cmath>
#include <type_traits>

namespace zj::gui {

namespace {

void WarnNotANumber(const char* name, const std::string& text)
{
    zj::core::GetLog().Write("gui", 2, "Attribute '%s' is not a number: '%s'", name, text.c_str());
}

} // namespace

const std::string* FindWidgetAttribute(const zj::core::CSettingsGroup& node, const char* name)
{
    const zj::res::CAssetKey key = zj::res::MakeKey(name);
    return node.HasAttribute(key) ? &node.GetAttribute(key) : nullptr;
}

namespace {

// A whole, finite number of type T; an empty text reads 0, anything else is warned of
// and left absent.
template <typename T>
bool ReadAttributeNumber(const zj::core::CSettingsGroup& node, const char* name, T& out)
{
    const std::string* text = FindWidgetAttribute(node, name);
    if (!text)
        return false;
    if (text->empty()) {
        out = 0;
        return true;
    }
    const char* end = text->data() + text->size();
    T value = 0;
    // std::from_chars ignores the locale and accepts neither leading spaces nor a plus sign. It
    // stops at the first character that does not fit, so "12px" ends before the "p" and fails the
    // test against end; a value out of range sets ec.
    const auto result = std::from_chars(text->data(), end, value);
    // The text "inf" or "nan" parses without an error, so floats need this separate test.
    bool finite = true;
    if constexpr (std::is_floating_point_v<T>)
        finite = std::isfinite(value);
    if (result.ec != std::errc() || result.ptr != end || !finite) {
        WarnNotANumber(name, *text);
        return false;
    }
    out = value;
    return true;
}

} // namespace

bool ReadAttributeFloat(const zj::core::CSettingsGroup& node, const char* name, float& out)
{
    return ReadAttributeNumber(node, name, out);
}

bool ReadAttributeInt(const zj::core::CSettingsGroup& node, const char* name, int32_t& out)
{
    return ReadAttributeNumber(node, name, out);
}

bool ReadAttributeBool(const zj::core::CSettingsGroup& node, const char* name, bool& value)
{
    const std::string* text = FindWidgetAttribute(node, name);
    if (!text)
        return false;
    // "True" and "1" give false while the function still returns true, and no warning is logged.
    value = *text == "true";
    return true;
}

} // namespace zj::gui
