#include "engine/gui/WidgetAttributes.h"

#include "engine/core/Log.h"
#include "engine/res/KeyStringValue.h"

#include <charconv>
#include <cmath>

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

bool ReadAttributeFloat(const zj::core::CSettingsGroup& node, const char* name, float& out)
{
    const std::string* text = FindWidgetAttribute(node, name);
    if (!text)
        return false;
    if (text->empty()) {
        out = 0;
        return true;
    }
    const char* end = text->data() + text->size();
    float value = 0;
    const auto result = std::from_chars(text->data(), end, value);
    if (result.ec != std::errc() || result.ptr != end || !std::isfinite(value)) {
        WarnNotANumber(name, *text);
        return false;
    }
    out = value;
    return true;
}

bool ReadAttributeInt(const zj::core::CSettingsGroup& node, const char* name, int32_t& out)
{
    const std::string* text = FindWidgetAttribute(node, name);
    if (!text)
        return false;
    if (text->empty()) {
        out = 0;
        return true;
    }
    const char* end = text->data() + text->size();
    int32_t value = 0;
    const auto result = std::from_chars(text->data(), end, value);
    if (result.ec != std::errc() || result.ptr != end) {
        WarnNotANumber(name, *text);
        return false;
    }
    out = value;
    return true;
}

bool ReadAttributeBool(const zj::core::CSettingsGroup& node, const char* name, bool& value)
{
    const std::string* text = FindWidgetAttribute(node, name);
    if (!text)
        return false;
    value = *text == "true";
    return true;
}

} // namespace zj::gui
