/*
 * Keeps facts about the running environment as text under integer keys. The generic constructor
 * stores the platform, and EnvInfo<1> adds the executable's name and the adapter address, read
 * from the system once at construction. Uid is not stored but joined from those two at each read.
 */
#include "gemkplatform/src/entry/EnvInfo.h"

#include "gemkplatform/src/filesystem/Path.h"
#include "netlib/src/Hash.h"
#include "netlib/src/NetworkData.h"
#include "platform/os/Folders.h"
#include "platform/os/Network.h"

#include <array>
#include <cstdio>
#include <utility>

namespace gemk {

namespace {

// The program file's name, as the ANSI text of the last component of its path.
std::string ExecutableFileName()
{
    filesystem::Path path(platform::os::GetModulePath());
    path.SetSlash(filesystem::Path::SymbBackSlash);
    return path.GetFileName().GetAnsiString();
}

// The first adapter's address in upper-case hexadecimal pairs; "" when there is none.
std::string AdapterAddressText()
{
    std::array<uint8_t, 6> address{};
    if (!platform::os::GetFirstAdapterAddress(&address))
        return std::string();
    // Six pairs of digits, five colons and the terminator: 12 + 5 + 1 = 18.
    char text[18];
    std::snprintf(text, sizeof(text), "%02X:%02X:%02X:%02X:%02X:%02X", address[0], address[1], address[2],
        address[3], address[4], address[5]);
    return text;
}

} // namespace

EnvInfoGeneric::EnvInfoGeneric()
{
    SetProperty(Platform, "win32");
}

EnvInfoGeneric::~EnvInfoGeneric() = default;

std::string EnvInfoGeneric::GetProperty(int32_t property) const
{
    // Handled before the lookup, so a text stored under Uid would not be returned. Without an
    // adapter the address is stored as "", and the result is the executable's name alone.
    if (property == Uid)
        return GetProperty(MacAddress) + GetProperty(ExecutableName);
    const auto found = m_properties.find(property);
    return found != m_properties.end() ? found->second : "unknown";
}

std::string EnvInfoGeneric::GetPropertyHash(int32_t property) const
{
    // A property that was never set hashes the word "unknown" rather than failing.
    const std::string text = GetProperty(property);
    return netlib::ToHexString(netlib::hash::Sha1::ComputeTextData(text.data(), text.size()));
}

void EnvInfoGeneric::SetProperty(int32_t property, std::string text)
{
    m_properties[property] = std::move(text);
}

EnvInfo<1>::EnvInfo()
{
    SetProperty(ExecutableName, ExecutableFileName());
    SetProperty(MacAddress, AdapterAddressText());
}

} // namespace gemk
