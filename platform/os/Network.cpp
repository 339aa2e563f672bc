/*
 * Collects the machine's link-layer interfaces and picks one hardware address from them.
 * GetFirstAdapterAddress gets its list through g_adapterSource, a process-wide function pointer
 * that starts at ListNetworkAdapters. SetNetworkAdapterSource swaps that pointer, so the selection
 * rule can run on a list that does not come from the kernel.
 */
#include "platform/os/Network.h"

#include <algorithm>
#include <atomic>
#include <ifaddrs.h>
#include <net/if.h>
#include <netpacket/packet.h>
#include <sys/socket.h>

namespace platform::os {

namespace {

std::atomic<NetworkAdapterSource> g_adapterSource{&ListNetworkAdapters};

NetworkAdapter ToAdapter(const ifaddrs& entry)
{
    const auto* link = reinterpret_cast<const sockaddr_ll*>(entry.ifa_addr);
    // The reported length can exceed the 8 bytes that sll_addr holds, so the copy stops at the end
    // of the array.
    const size_t length = std::min<size_t>(link->sll_halen, sizeof(link->sll_addr));
    NetworkAdapter adapter;
    adapter.name = entry.ifa_name != nullptr ? entry.ifa_name : "";
    adapter.isLoopback = (entry.ifa_flags & IFF_LOOPBACK) != 0;
    adapter.hardwareAddress.assign(link->sll_addr, link->sll_addr + length);
    return adapter;
}

} // namespace

bool ListNetworkAdapters(std::vector<NetworkAdapter>* adapters)
{
    adapters->clear();
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return false;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        // ifa_addr may be null, and an interface appears again under other families for its IP
        // addresses; this keeps its link-layer entry alone.
        if (entry->ifa_addr != nullptr && entry->ifa_addr->sa_family == AF_PACKET)
            adapters->push_back(ToAdapter(*entry));
    }
    ::freeifaddrs(list);
    return true;
}

bool GetFirstAdapterAddress(std::array<uint8_t, 6>* address)
{
    std::vector<NetworkAdapter> adapters;
    if (!g_adapterSource.load()(&adapters))
        return false;
    for (const NetworkAdapter& adapter : adapters) {
        // The size test also guards the copy below, which writes exactly 6 bytes.
        if (!adapter.isLoopback && adapter.hardwareAddress.size() == address->size()) {
            std::copy(adapter.hardwareAddress.begin(), adapter.hardwareAddress.end(), address->begin());
            return true;
        }
    }
    return false;
}

NetworkAdapterSource SetNetworkAdapterSource(NetworkAdapterSource source)
{
    return g_adapterSource.exchange(source != nullptr ? source : &ListNetworkAdapters);
}

} // namespace platform::os
