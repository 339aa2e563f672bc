/*
 * Finds a settings node's attributes by name and turns their text into flags and numbers. The
 * readers go through FindAttribute, so a missing attribute gives 0 or leaves the caller's flag as
 * it was.
 */
#include "engine/graphics/EffectAttributes.h"

#include "engine/res/KeyStringValue.h"

#include <cerrno>
#include <cstdlib>

namespace zj::graphics {

const std::string* FindAttribute(const zj::core::CSettingsGroup& node, const char* name)
{
    const zj::res::CAssetKey key = zj::res::MakeKey(name);
    return node.HasAttribute(key) ? &node.GetAttribute(key) : nullptr;
}

float AttributeFloat(const zj::core::CSettingsGroup& node, const char* name)
{
    float value = 0;
    if (const std::string* text = FindAttribute(node, name))
        ParseFloats(*text, &value, 1);
    return value;
}

void ReadBool(const zj::core::CSettingsGroup& node, const char* name, bool& flag)
{
    // The comparison is exact: "TRUE" or "1" clears the flag.
    if (const std::string* text = FindAttribute(node, name))
        flag = *text == "true";
}

void ParseFloats(const std::string& text, float* out, int count)
{
    const char* cursor = text.c_str();
    for (int i = 0; i < count; ++i) {
        char* end = nullptr;
        // strtof skips leading white space and moves the cursor on: "1.5 2 x" with count 4 gives
        // 1.5, 2, 0, 0.
        const float value = std::strtof(cursor, &end);
        // The rest stays 0 from the first text that is no number.
        if (end == cursor) {
            for (; i < count; ++i)
                out[i] = 0;
            return;
        }
        out[i] = value;
        cursor = end;
    }
}

void ParseInts(const std::string& text, int* out, int count)
{
    const char* cursor = text.c_str();
    for (int i = 0; i < count; ++i) {
        char* end = nullptr;
        errno = 0;
        // Base 0 takes the base from the prefix: "0x10" reads 16 and "010" reads 8.
        const long value = std::strtol(cursor, &end, 0);
        if (end == cursor) {
            for (; i < count; ++i)
                out[i] = 0;
            return;
        }
        // long may be wider than int, so 3000000000 becomes 2147483647 instead of wrapping.
        out[i] = value > 0x7FFFFFFFL ? 0x7FFFFFFF : value < -0x7FFFFFFFL - 1 ? -0x7FFFFFFF - 1 : static_cast<int>(value);
        cursor = end;
    }
}

} // namespace zj::graphics
