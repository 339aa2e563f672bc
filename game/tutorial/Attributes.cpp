/*
 * Turns the attribute texts of script elements into numbers, flags and positions. ReadInt and
 * ReadFloat share ReadNumber, which settles the missing, empty and malformed cases around the
 * parser it is given, and ReadBounded clamps their result. A position takes two steps:
 * ParsePosition fixes its kind and coordinates, and ResolvePosition later asks the level for the
 * actual point. Nothing here keeps state between calls.
 */
#include "game/tutorial/Attributes.h"

#include "engine/core/SettingsGroup.h"
#include "engine/res/KeyStringValue.h"
#include "game/app/ApplicationLink.h"
#include "game/tutorial/TutorialLevel.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

namespace game::tutorial {

namespace {

std::string ElementName(const zj::core::CSettingsGroup& element)
{
    return std::string(zj::res::KeyText(element.GetName()));
}

// Script texts go through "%s" only.
void ReportNotANumber(std::string_view key, std::string_view element, std::string_view text)
{
    // A string_view need not end in a zero, so each is copied into a string, which lives until the
    // call returns.
    DebugPrint("Tutorial: %s of <%s> is not a number: '%s'", std::string(key).c_str(), std::string(element).c_str(),
        std::string(text).c_str());
}

void ReportOutOfRange(const zj::core::CSettingsGroup& element, const AttributeKey& key, const std::string& used)
{
    DebugPrint("Tutorial: %s of <%s> out of range, %s used", std::string(zj::res::KeyText(key)).c_str(),
        ElementName(element).c_str(), used.c_str());
}

std::string Shown(int32_t value) { return std::to_string(value); }

std::string Shown(float value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%g", static_cast<double>(value));
    return text;
}

// With a fallback of 5, a missing attribute gives 5, an empty one 0, and "abc" a debug line and 0;
// the fallback never stands in for bad text.
template <typename T, typename Parse>
T ReadNumber(const zj::core::CSettingsGroup& element, const AttributeKey& key, T fallback, Parse parse)
{
    if (!element.HasAttribute(key))
        return fallback;
    const std::string& text = element.GetAttribute(key);
    T value = 0;
    // For an empty text the parser is not called, and value is still the 0 it started with.
    if (text.empty() || parse(text, value))
        return value;
    ReportNotANumber(zj::res::KeyText(key), ElementName(element), text);
    return 0;
}

// The fallback and the 0 read from bad text are clamped too: with lo at 1, "abc" gives two debug
// lines and 1. lo must not exceed hi, as std::clamp is undefined then.
template <typename T>
T Bounded(const zj::core::CSettingsGroup& element, const AttributeKey& key, T value, T lo, T hi)
{
    const T held = std::clamp(value, lo, hi);
    if (held != value)
        ReportOutOfRange(element, key, Shown(held));
    return held;
}

// An empty piece reads 0, as an empty attribute does.
bool ParseCoordinate(std::string_view piece, float& value)
{
    // ParseFraction leaves value alone when it fails, so the 0 is set first.
    value = 0;
    return piece.empty() || ParseFraction(piece, value);
}

} // namespace

bool ParseWhole(std::string_view text, int32_t& value)
{
    int32_t parsed = 0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, parsed, 10);
    // Reaching the end of the text is required, so "12abc" is refused; "3000000000" is refused
    // because from_chars reports it out of range.
    if (text.empty() || error != std::errc() || at != end)
        return false;
    value = parsed;
    return true;
}

bool ParseFraction(std::string_view text, float& value)
{
    float parsed = 0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, parsed, std::chars_format::general);
    // from_chars accepts "inf" and "nan"; the finite check turns them away. "1e3" passes and gives
    // 1000.
    if (text.empty() || error != std::errc() || at != end || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

int32_t ReadInt(const zj::core::CSettingsGroup& element, const AttributeKey& key, int32_t fallback)
{
    return ReadNumber(element, key, fallback, &ParseWhole);
}

float ReadFloat(const zj::core::CSettingsGroup& element, const AttributeKey& key, float fallback)
{
    return ReadNumber(element, key, fallback, &ParseFraction);
}

int32_t ReadBounded(const zj::core::CSettingsGroup& element, const AttributeKey& key, int32_t fallback, int32_t lo,
    int32_t hi)
{
    return Bounded(element, key, ReadInt(element, key, fallback), lo, hi);
}

float ReadBounded(const zj::core::CSettingsGroup& element, const AttributeKey& key, float fallback, float lo, float hi)
{
    return Bounded(element, key, ReadFloat(element, key, fallback), lo, hi);
}

bool ReadFlag(const zj::core::CSettingsGroup& element, const AttributeKey& key, bool whenMissing)
{
    if (!element.HasAttribute(key))
        return whenMissing;
    // Any other text, "1" and "True" included, is false even when whenMissing is true.
    return element.GetAttribute(key) == "true";
}

std::string ReadText(const zj::core::CSettingsGroup& element, const AttributeKey& key)
{
    return element.GetAttribute(key);
}

int32_t CutToWhole(float value)
{
    // A float cast to an integer it cannot hold is undefined: held first.
    constexpr float kLow = static_cast<float>(std::numeric_limits<int32_t>::min());
    constexpr float kHigh = 2147483520.0f; // the largest float below 2^31
    // A NaN would pass through the clamp unchanged and reach the cast.
    if (std::isnan(value))
        return 0;
    return static_cast<int32_t>(std::clamp(value, kLow, kHigh));
}

Position ParsePosition(std::string_view text, std::string_view key, std::string_view element)
{
    Position position;
    if (text == "center") {
        position.kind = Position::kCentre;
        return position;
    }
    if (text == "random") {
        position.kind = Position::kRandom;
        return position;
    }
    // The kind is set before the numbers are checked, so a malformed text still counts as an
    // explicit point, at (0, 0).
    position.kind = Position::kExplicit;
    std::vector<std::string_view> pieces;
    size_t start = 0;
    // The loop runs one step past the last character to close the last piece. "100,50" gives two
    // pieces, ",50" reads as (0, 50), and "100,50;" has three and so gives (0, 0).
    for (size_t at = 0; at <= text.size(); ++at) {
        if (at == text.size() || text[at] == ',' || text[at] == ';') {
            pieces.push_back(text.substr(start, at - start));
            start = at + 1;
        }
    }
    if (pieces.size() != 2)
        return position;
    float x = 0;
    float y = 0;
    // Both numbers go to locals first, so a bad second piece does not leave x set on its own.
    for (auto [piece, value] : {std::pair{pieces[0], &x}, std::pair{pieces[1], &y}}) {
        if (!ParseCoordinate(piece, *value)) {
            ReportNotANumber(key, element, text);
            return position;
        }
    }
    position.x = x;
    position.y = y;
    return position;
}

Position ReadPosition(const zj::core::CSettingsGroup& element, const AttributeKey& key)
{
    if (!element.HasAttribute(key))
        return Position{};
    return ParsePosition(element.GetAttribute(key), zj::res::KeyText(key), ElementName(element));
}

// A random position is drawn anew on each call, so a command that runs twice can get two different
// points.
zj::misc::CVector2 ResolvePosition(const Position& position, ITutorialLevel& level)
{
    switch (position.kind) {
    case Position::kExplicit:
        return {position.x, position.y};
    case Position::kCentre:
        return level.GetGrassCenter();
    case Position::kRandom:
        return level.GetGrassRandomPoint();
    default:
        return {0, 0};
    }
}

} // namespace game::tutorial
