#pragma once

#include "platform/os/Network.h"

#include <utility>
#include <vector>

namespace platform::os::test {

// Puts an adapter list of the test's own in place of the machine's for one scope.
class CScopedAdapters {
public:
    explicit CScopedAdapters(std::vector<NetworkAdapter> adapters, bool readable = true)
        : m_saved(SetNetworkAdapterSource(&Source))
    {
        Set(std::move(adapters), readable);
    }
    ~CScopedAdapters()
    {
        SetNetworkAdapterSource(m_saved);
        Set({}, true);
    }
    CScopedAdapters(const CScopedAdapters&) = delete;
    CScopedAdapters& operator=(const CScopedAdapters&) = delete;

    // The list from now on; `readable` false makes reading it fail.
    static void Set(std::vector<NetworkAdapter> adapters, bool readable = true)
    {
        s_adapters = std::move(adapters);
        s_readable = readable;
    }

private:
    static bool Source(std::vector<NetworkAdapter>* adapters)
    {
        *adapters = s_adapters;
        return s_readable;
    }

    static inline std::vector<NetworkAdapter> s_adapters;
    static inline bool s_readable = true;
    NetworkAdapterSource m_saved;
};

} // namespace platform::os::test
