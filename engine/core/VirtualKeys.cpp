/*
 * Translates key codes without keeping any state: a range test passes digits and capitals through,
 * and a linear search of a constant table handles the rest.
 */
#include "engine/core/VirtualKeys.h"

namespace zj::core {

namespace {

struct CKeyPair {
    uint32_t virtualKey;
    uint32_t engineKey;
};

// Code 10028 has no key.
constexpr CKeyPair kKeys[] = {
    {37, 10000}, {39, 10001}, {38, 10002}, {40, 10003}, {36, 10004}, {35, 10005}, {33, 10006}, {34, 10007},
    {45, 10008}, {46, 10009}, {32, 10010}, {8, 10011}, {13, 10012}, {9, 10013}, {27, 10014},
    {112, 10015}, {113, 10016}, {114, 10017}, {115, 10018}, {116, 10019}, {117, 10020}, {118, 10021},
    {119, 10022}, {120, 10023}, {121, 10024}, {122, 10025}, {123, 10026},
    {191, 10027}, {189, 10029}, {187, 10030},
};

} // namespace

uint32_t TranslateVirtualKey(uint32_t virtualKey)
{
    // Small-letter codes are outside both ranges: 97 ends as 0, while 112 is found in the table
    // and gives 10015.
    if ((virtualKey >= '0' && virtualKey <= '9') || (virtualKey >= 'A' && virtualKey <= 'Z'))
        return virtualKey;
    for (const CKeyPair& pair : kKeys) {
        if (pair.virtualKey == virtualKey)
            return pair.engineKey;
    }
    return 0;
}

} // namespace zj::core
