/*
 * Asks the platform for a new GUID and prints its eleven parts as hexadecimal into one static
 * buffer, so a caller that keeps the text must copy it.
 */
#include "qe/scripts/GuidString.h"

#include "engine/core/Log.h"
#include "platform/com/Guid.h"

#include <cstdio>

namespace qe::scripts {

const char* GenerateGuidString()
{
    // 8 + 4 + 4 + 8 x 2 digits at most, and the terminator.
    static char text[33];
    // Cleared first, so a failure returns an empty text and not the previous call's.
    text[0] = '\0';
    platform::GUID guid{};
    if (platform::CoCreateGuid(&guid) != platform::S_OK) {
        zj::core::GetLog().Write("GUID", 3, "Can not generate GUID");
        return text;
    }
    // Without padding a byte 0x0a prints as "a", so the length varies and the text cannot be split
    // back into its parts.
    std::snprintf(text, sizeof(text), "%x%x%x%x%x%x%x%x%x%x%x", static_cast<unsigned>(guid.Data1),
                  static_cast<unsigned>(guid.Data2), static_cast<unsigned>(guid.Data3),
                  static_cast<unsigned>(guid.Data4[0]), static_cast<unsigned>(guid.Data4[1]),
                  static_cast<unsigned>(guid.Data4[2]), static_cast<unsigned>(guid.Data4[3]),
                  static_cast<unsigned>(guid.Data4[4]), static_cast<unsigned>(guid.Data4[5]),
                  static_cast<unsigned>(guid.Data4[6]), static_cast<unsigned>(guid.Data4[7]));
    zj::core::GetLog().Write("GUID", 1, "Generating GUID: %s", text);
    return text;
}

} // namespace qe::scripts
