/*
 * Turns plain text into text that can stand inside XML and back, and checks names. Escaping and
 * decoding each walk the input once and append to a fresh string; decoding tries a numeric
 * reference first, then the entity table, and otherwise copies the ampersand. The two are not
 * exact inverses: "&#65;" passes through escaping unchanged but decodes to "A".
 */
#include "updater/XmlText.h"

#include "updater/TextConversion.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace updater {

namespace {

int DigitValue(char c, bool hex)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (hex && c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (hex && c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Decodes "&#..." at text[pos]; false when no digit follows (the ampersand is then
// literal). The one character after the digits is consumed when there is one.
bool DecodeNumericReference(const std::string& text, size_t* pos, std::string* out)
{
    size_t i = *pos + 2;
    const bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
    if (hex)
        ++i;
    const size_t firstDigit = i;
    uint32_t value = 0;
    // Reducing at every digit keeps value below 65536, so the multiplication cannot overflow
    // however many digits come: "&#65601;" ends as 65, which is "A".
    for (int digit; i < text.size() && (digit = DigitValue(text[i], hex)) >= 0; ++i)
        value = (value * (hex ? 16u : 10u) + static_cast<uint32_t>(digit)) % 65536u;
    // *pos is still untouched here, so the caller can go on at the same ampersand. "&#x;" ends
    // here too: the x was skipped, but no digit followed.
    if (i == firstDigit)
        return false;
    if (i < text.size())
        ++i;
    if (value != 0)
        AppendUtf8(out, value);
    *pos = i;
    return true;
}

struct NamedEntity {
    const char* text;
    char value;
};

constexpr NamedEntity kEntities[] = {
    {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}, {"&lt;", '<'}, {"&gt;", '>'},
};

} // namespace

std::string EscapeXmlText(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        switch (text[i]) {
        case '&':
            out += (i + 1 < text.size() && text[i + 1] == '#') ? "&" : "&amp;";
            break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += text[i]; break;
        }
    }
    return out;
}

std::string DecodeXmlText(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '&') {
            out += text[i++];
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '#' && DecodeNumericReference(text, &i, &out))
            continue;
        bool named = false;
        for (const NamedEntity& entity : kEntities) {
            const size_t length = std::strlen(entity.text);
            // compare stops at the end of text, so a cut-off "&am" is simply no match. What was
            // decoded is not scanned again: "&amp;lt;" gives "&lt;", not "<".
            if (text.compare(i, length, entity.text) == 0) {
                out += entity.value;
                i += length;
                named = true;
                break;
            }
        }
        if (!named)
            out += text[i++];
    }
    return out;
}

bool IsXmlName(const std::string& name)
{
    // The parameter is unsigned because a byte past ASCII would be negative in a signed char and
    // fail the test against 0x80.
    const auto isStart = [](unsigned char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80;
    };
    const auto isPart = [&](unsigned char c) { return isStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; };
    if (name.empty() || !isStart(static_cast<unsigned char>(name[0])) || !IsUtf8Text(name))
        return false;
    return std::all_of(name.begin(), name.end(), [&](char c) { return isPart(static_cast<unsigned char>(c)); });
}

} // namespace updater
