/*
 * Computes click and tune samples from JSON recipes. RenderClick builds one sound sample by sample
 * from a gliding tone, a partial and filtered noise. RenderTune adds up notes in a buffer that is
 * used as a ring, with Harmonics giving the tone of a voice and Envelope its loudness over time.
 * Both read their values through range checks, which also keep the divisors above zero, and both
 * end by scaling the loudest sample to the recipe's gain.
 */
#include "tools/make_sample_content/Synth.h"

#include "tools/make_sample_content/RecipeValues.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace zj::tools::sample {

namespace {

constexpr double kTwoPi = 6.283185307179586;
// At the highest rate, 96000, this caps a tune at 5,760,000 samples.
constexpr double kMaxSeconds = 60;

int ReadRate(const Json::Value& recipe, const std::string& where)
{
    return static_cast<int>(ReadNumber(recipe["rate"], where + " rate", 8000, 96000));
}

// A fixed pseudo-random sequence (xorshift32 from a constant state): the same noise in
// every run.
class CNoise {
public:
    // The division by 2 to the power 31 maps the 32-bit state to 0..2, and the subtraction moves
    // that to -1..1.
    float Next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return static_cast<float>(m_state) / 2147483648.0f - 1.0f;
    }

private:
    // Must not be zero: the shifts and exclusive ors turn zero into zero, and every value would
    // then be -1.
    uint32_t m_state = 0x9E3779B9u;
};

// Scales the samples so that the loudest one reaches level.
void Normalise(std::vector<float>& values, double level)
{
    float peak = 0;
    for (float value : values)
        peak = std::max(peak, std::fabs(value));
    // Silence has no peak to scale by and stays as it is, which avoids a division by zero.
    if (peak <= 0)
        return;
    const float scale = static_cast<float>(level) / peak;
    for (float& value : values)
        value *= scale;
}

// The sound of one voice, shared by its notes. Times are in seconds, while the recipe gives them
// in milliseconds.
struct CVoice {
    int timbre = 0; // 0 pluck, 1 round
    double level = 1;
    double attack = 0.005;
    double decay = 0.4;
    double release = 0.08;
};

// Sums sine waves at whole multiples of the frequency, t seconds into the note. The table rows
// hold the multiple and its starting strength.
double Harmonics(const CVoice& voice, double frequency, double t)
{
    // A plucked string: bright partials that fade faster than the fundamental. A round
    // tone: few partials, slower to fade.
    static const double kPluck[][2] = {{1, 1.0}, {2, 0.5}, {3, 0.33}, {4, 0.22}, {5, 0.14}, {6, 0.08}};
    static const double kRound[][2] = {{1, 1.0}, {2, 0.35}, {3, 0.12}};
    const bool pluck = voice.timbre == 0;
    const auto& table = pluck ? kPluck : kRound;
    const size_t count = pluck ? 6 : 3;
    double sum = 0;
    for (size_t k = 0; k < count; ++k) {
        // The fundamental has multiple 1, so its exponent is zero and it does not fade here;
        // Envelope alone shapes it. For a pluck the sixth partial fades by exp(-30 t), which
        // leaves about 5% after 0.1 s.
        const double fade = std::exp(-t * (table[k][0] - 1) * (pluck ? 6.0 : 2.0));
        sum += table[k][1] * fade * std::sin(kTwoPi * frequency * table[k][0] * t);
    }
    return sum;
}

// Rises in a straight line from 0 to 1 during the attack, then decays exponentially; both formulas
// give 1 where they meet. Past the note's length the release factor is multiplied on top. It
// starts at 1, so the level does not jump when the note ends.
double Envelope(const CVoice& voice, double t, double length)
{
    double level = t < voice.attack ? t / voice.attack : std::exp(-(t - voice.attack) / voice.decay);
    if (t > length)
        level *= std::exp(-(t - length) / voice.release);
    return level;
}

// Takes either a note name or a MIDI number from 12 to 120. A fraction in the number is cut off.
int ReadPitch(const Json::Value& value, const std::string& where)
{
    if (value.isString()) {
        int midi = 0;
        if (!ParseNoteName(value.asString(), &midi))
            throw std::runtime_error(where + ": \"" + value.asString() + "\" is not a note name");
        return midi;
    }
    return static_cast<int>(ReadNumber(value, where, 12, 120));
}

// The lower limits of the three times are above zero because Envelope divides by each of them.
CVoice ReadVoice(const Json::Value& voice, const std::string& where)
{
    CVoice read;
    read.timbre = ReadChoice(voice["timbre"], {"pluck", "round"}, where + " timbre");
    read.level = ReadNumber(voice["level"], where + " level", 0, 4);
    read.attack = ReadNumber(voice["attack_ms"], where + " attack_ms", 0.1, 1000) / 1000;
    read.decay = ReadNumber(voice["decay_ms"], where + " decay_ms", 1, 10000) / 1000;
    read.release = ReadNumber(voice["release_ms"], where + " release_ms", 1, 5000) / 1000;
    return read;
}

} // namespace

// The octave changes at C, and C4 is 60: (4 + 1) * 12 + 0. "Bb5" gives 6 * 12 + 11 - 1 = 82. An
// accidental may cross the octave, so "Cb4" is 59, the same as "B3". On failure midi is left
// untouched.
bool ParseNoteName(const std::string& text, int* midi)
{
    static const int kSteps[] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
    if (text.size() < 2 || text[0] < 'A' || text[0] > 'G')
        return false;
    int note = kSteps[text[0] - 'A'];
    size_t at = 1;
    if (text[at] == '#') {
        ++note;
        ++at;
    } else if (text[at] == 'b') {
        --note;
        ++at;
    }
    // Exactly one octave digit, 0 to 8, must remain. For "C#" nothing remains, and the size test
    // fails before the digit is looked at.
    if (at + 1 != text.size() || text[at] < '0' || text[at] > '8')
        return false;
    *midi = (text[at] - '0' + 1) * 12 + note;
    return true;
}

CSamples RenderClick(const Json::Value& recipe)
{
    const std::string where = "click";
    CSamples out;
    out.rate = ReadRate(recipe, where);
    const double length = ReadNumber(recipe["length_ms"], where + " length_ms", 1, 2000) / 1000;
    const Json::Value& tone = recipe["tone"];
    const double from = ReadNumber(tone["from_hz"], where + " tone from_hz", 20, 10000);
    const double to = ReadNumber(tone["to_hz"], where + " tone to_hz", 20, 10000);
    const double toneDecay = ReadNumber(tone["decay_ms"], where + " tone decay_ms", 0.1, 2000) / 1000;
    const Json::Value& partial = recipe["partial"];
    const double ratio = ReadNumber(partial["ratio"], where + " partial ratio", 0.1, 20);
    const double partialLevel = ReadNumber(partial["level"], where + " partial level", 0, 4);
    const double partialDecay = ReadNumber(partial["decay_ms"], where + " partial decay_ms", 0.1, 2000) / 1000;
    const Json::Value& noise = recipe["noise"];
    const double noiseLength = ReadNumber(noise["length_ms"], where + " noise length_ms", 0, 1000) / 1000;
    const double noiseLevel = ReadNumber(noise["level"], where + " noise level", 0, 4);
    const auto count = static_cast<size_t>(std::lround(length * out.rate));
    out.values.resize(count);
    CNoise source;
    double phase = 0;
    double filtered = 0;
    for (size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / out.rate;
        // The pitch falls from its start to its end over the length, as a struck block does.
        const double frequency = from * std::pow(to / from, t / length);
        // The phase is summed up step by step because the frequency changes: sin(kTwoPi *
        // frequency * t) would bend the pitch further than the recipe asks.
        phase += kTwoPi * frequency / out.rate;
        double value = std::sin(phase) * std::exp(-t / toneDecay);
        // Scaling the running phase makes the partial follow the same glide, at a fixed ratio to
        // the tone.
        value += partialLevel * std::sin(phase * ratio) * std::exp(-t / partialDecay);
        // With a noise length of 0 this is never true, so the division by noiseLength below is not
        // reached.
        if (t < noiseLength) {
            // Low-passed noise for the knock of the attack.
            filtered += 0.35 * (source.Next() - filtered);
            value += noiseLevel * filtered * (1 - t / noiseLength);
        }
        // A short fade at both ends so that the sound starts and stops at rest.
        const double edge = std::min(1.0, std::min(t, length - t) / 0.002);
        // The ramps last 2 ms: at t = 1 ms the factor is 0.5, and the first sample is always 0.
        out.values[i] = static_cast<float>(value * std::max(0.0, edge));
    }
    // Comes after the fades, so the peak that reaches the gain is one that is really heard.
    Normalise(out.values, ReadNumber(recipe["gain"], where + " gain", 0, 1));
    return out;
}

// Each note is rendered straight into the mix at its start, wrapping at the end. The notes need no
// order and may overlap, within a voice or across voices.
CSamples RenderTune(const Json::Value& recipe)
{
    const std::string where = "tune";
    CSamples out;
    out.rate = ReadRate(recipe, where);
    const double seconds = ReadNumber(recipe["seconds"], where + " seconds", 0.1, kMaxSeconds);
    const double beat = 60.0 / ReadNumber(recipe["beats_per_minute"], where + " beats_per_minute", 20, 400);
    const auto count = static_cast<size_t>(std::lround(seconds * out.rate));
    std::vector<double> mix(count, 0.0);
    const Json::Value& voices = recipe["voices"];
    if (!voices.isArray() || voices.empty())
        throw std::runtime_error(where + ": voices are a list");
    for (Json::ArrayIndex v = 0; v < voices.size(); ++v) {
        const std::string voiceWhere = where + " voice " + std::to_string(v + 1);
        const CVoice voice = ReadVoice(voices[v], voiceWhere);
        const Json::Value& notes = voices[v]["notes"];
        if (!notes.isArray())
            throw std::runtime_error(voiceWhere + ": notes are a list of [pitch, start beat, length in beats]");
        for (Json::ArrayIndex n = 0; n < notes.size(); ++n) {
            const std::string noteWhere = voiceWhere + " note " + std::to_string(n + 1);
            const Json::Value& note = notes[n];
            if (!note.isArray() || note.size() != 3)
                throw std::runtime_error(noteWhere + ": a note is [pitch, start beat, length in beats]");
            const int midi = ReadPitch(note[0], noteWhere);
            // Beats become seconds here. The limit is the loop's length in beats: 2 s at 120 beats
            // per minute allows starts from 0 to 4.
            const double start = ReadNumber(note[1], noteWhere + " start", 0, seconds / beat) * beat;
            const double length = ReadNumber(note[2], noteWhere + " length", 0.01, 64) * beat;
            const double frequency = 440.0 * std::pow(2.0, (midi - 69) / 12.0);
            // The tail rings on past the note until it is inaudible; what passes the end of
            // the loop comes round to its start.
            const double ring = std::min(length + 10 * voice.release, seconds);
            // The ring time above allows ten release times, after which the release factor is
            // about 0.00005. Its cap at the loop's length means a note adds to a slot at most
            // once.
            const auto first = static_cast<size_t>(std::lround(start * out.rate));
            const auto samples = static_cast<size_t>(std::lround(ring * out.rate));
            for (size_t i = 0; i < samples; ++i) {
                const double t = static_cast<double>(i) / out.rate;
                // With 16000 samples in the loop and a note starting at 14000, its sample 2000
                // lands in slot 0.
                mix[(first + i) % count] += voice.level * Envelope(voice, t, length) * Harmonics(voice, frequency, t);
            }
        }
    }
    out.values.resize(count);
    // Overlapping notes can add up to more than 1. The tanh rounds such peaks off smoothly, 2
    // becoming about 0.96, and leaves quiet parts nearly as they were.
    for (size_t i = 0; i < count; ++i)
        out.values[i] = static_cast<float>(std::tanh(mix[i]));
    Normalise(out.values, ReadNumber(recipe["gain"], where + " gain", 0, 1));
    return out;
}

} // namespace zj::tools::sample
