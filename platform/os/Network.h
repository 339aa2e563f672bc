#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The machine's network interfaces, as far as a program identifies the machine by them.
namespace platform::os {

struct NetworkAdapter {
    std::string name;
    bool isLoopback = false;
    std::vector<uint8_t> hardwareAddress; // as long as the link layer's address
};

// Every interface with a link-layer address (getifaddrs, AF_PACKET), in the kernel's
// order. False when the list cannot be read.
bool ListNetworkAdapters(std::vector<NetworkAdapter>* adapters);

// The address of the first adapter of the list that is not a loopback and has a 6-byte
// address. False when the list cannot be read or holds no such adapter.
bool GetFirstAdapterAddress(std::array<uint8_t, 6>* address);

// Where GetFirstAdapterAddress takes its list from. Tests put in a list of their own;
// nullptr puts ListNetworkAdapters back. Returns the source that was set before.
using NetworkAdapterSource = bool (*)(std::vector<NetworkAdapter>* adapters);
NetworkAdapterSource SetNetworkAdapterSource(NetworkAdapterSource source);

} // namespace platform::os
