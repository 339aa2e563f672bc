#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace gemk {

// A small table of texts that describe the machine and the program, fixed when the object
// is made; it may be read from any thread.
class EnvInfoGeneric {
public:
    enum Property : int32_t {
        Platform = 0,       // "win32"
        ExecutableName = 3, // the program file's name, without its folder
        MacAddress = 4,     // the first adapter's address as "00:1A:2B:3C:4D:5E"; "" when none
        Uid = 6,            // not stored: MacAddress followed by ExecutableName
    };

    EnvInfoGeneric();
    virtual ~EnvInfoGeneric();

    // The property's text; "unknown" for a number that holds none.
    std::string GetProperty(int32_t property) const;
    // The SHA-1 of GetProperty's bytes, as 40 lower-case hexadecimal characters.
    std::string GetPropertyHash(int32_t property) const;

protected:
    void SetProperty(int32_t property, std::string text);

private:
    std::map<int32_t, std::string> m_properties;
};

// The environment information of one platform: 0 the generic one, 1 the desktop one.
template <int PlatformId>
class EnvInfo;

template <>
class EnvInfo<0> : public EnvInfoGeneric {};

template <>
class EnvInfo<1> : public EnvInfo<0> {
public:
    // Reads the program file's name and the first network adapter's address.
    EnvInfo();
};

} // namespace gemk
