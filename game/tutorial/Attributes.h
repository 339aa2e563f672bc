#pragma once

// How commands and triggers read their element's attributes: numbers by a strict
// conversion that reports a text that is no number and reads it as 0 (a script is
// outside input and must not end the program), flags that are on only for "true", and
// the positions scripts give for things placed on the field.
#include "engine/core/Geometry.h"
#include "engine/core/KeyString.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace zj::core {
class CSettingsGroup;
}

namespace game::tutorial {

class ITutorialLevel;

// Built from a literal where it is passed.
using AttributeKey = zj::core::CKeyStringStorage<88>;

// The whole text as one decimal number, or one fraction in general form (an exponent
// allowed); no spaces, no "+", no hex; a fraction must be finite. False otherwise.
bool ParseWhole(std::string_view text, int32_t& value);
bool ParseFraction(std::string_view text, float& value);

// Missing: the fallback; empty: 0; no number: a debug line and 0.
int32_t ReadInt(const zj::core::CSettingsGroup& element, const AttributeKey& key, int32_t fallback);
float ReadFloat(const zj::core::CSettingsGroup& element, const AttributeKey& key, float fallback);
// As ReadInt / ReadFloat, then held within [lo, hi], with a debug line when it was not.
int32_t ReadBounded(const zj::core::CSettingsGroup& element, const AttributeKey& key, int32_t fallback, int32_t lo,
    int32_t hi);
float ReadBounded(const zj::core::CSettingsGroup& element, const AttributeKey& key, float fallback, float lo, float hi);
// True only for "true"; whenMissing when the attribute is absent.
bool ReadFlag(const zj::core::CSettingsGroup& element, const AttributeKey& key, bool whenMissing = false);
// The empty text when missing.
std::string ReadText(const zj::core::CSettingsGroup& element, const AttributeKey& key);

// The fraction cut towards zero, held within the range of int32_t.
int32_t CutToWhole(float value);

struct Position {
    enum Kind { kNone = 0, kExplicit = 1, kCentre = 2, kRandom = 3 };
    int kind = kNone;
    float x = 0;
    float y = 0;
};

// "center", "random", else an explicit point: the text split at every "," and ";" into
// exactly two numbers; any other count, or a piece that is no number (with its debug
// line, naming the attribute and element), gives (0, 0).
Position ParsePosition(std::string_view text, std::string_view key = "position", std::string_view element = "");
// Kind none when the attribute is missing.
Position ReadPosition(const zj::core::CSettingsGroup& element, const AttributeKey& key);
// The point at execution: the grass area's centre or a random point of it; none (0, 0).
zj::misc::CVector2 ResolvePosition(const Position& position, ITutorialLevel& level);

} // namespace game::tutorial
