#pragma once

// Sounds rendered from recipes into mono samples in -1..1: a short percussive click (a
// damped tone with a noise attack) and a looping tune from note lists with an
// attack-decay envelope, whose note tails wrap round so that its end joins its start.
#include <json/value.h>

#include <vector>

namespace zj::tools::sample {

struct CSamples {
    int rate = 44100;
    std::vector<float> values;
};

CSamples RenderClick(const Json::Value& recipe);
CSamples RenderTune(const Json::Value& recipe);
// The MIDI number of a note name such as "C4" (middle C, 60), "F#3" or "Bb5".
bool ParseNoteName(const std::string& text, int* midi);

} // namespace zj::tools::sample
