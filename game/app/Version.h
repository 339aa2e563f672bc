#pragma once

// A four-part version number, major first, as the client, the version check and the
// settings window compare and show it.
#include <cstdint>
#include <string>

namespace game {

class Version {
public:
    Version() = default;
    // Up to four "."-separated decimal parts, each read as strtol does (leading blanks and
    // a sign allowed, 0 without digits, saturated at the int limits); reading stops at the
    // first part not followed by ".". Missing parts are 0.
    explicit Version(const std::string& text);

    // Part by part from the first; the first differing part decides.
    bool operator>(const Version& other) const;
    bool operator>=(const Version& other) const;
    // The four parts joined by "." ("1.2.0.0"), into out.
    std::string& ToString(std::string& out) const;

    int32_t Part(int index) const { return m_parts[index]; }

private:
    int Compare(const Version& other) const;

    int32_t m_parts[4] = {0, 0, 0, 0};
};

} // namespace game
