#include "engine/gui/WidgetAttributes.h"

#include "engine/core/Log.h"
#include "engine/res/KeyStringValue.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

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
    char* end = nullptr;
    errno = 0;
    const float value = std::strtof(text->c_str(), &end);
    if (end == text->c_str() || *end != '\0' || errno == ERANGE || !std::isfinite(value)) {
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
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text->c_str(), &end, 10);
    if (end == text->c_str() || *end != '\0' || errno == ERANGE || value < INT32_MIN || value > INT32_MAX) {
        WarnNotANumber(name, *text);
        return false;
    }
    out = static_cast<int32_t>(value);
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
