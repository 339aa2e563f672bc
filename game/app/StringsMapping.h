#pragma once

// The per-network replacement of localisation ids. In this form it only keeps the network
// name that it was loaded for.
#include <string>

class CStringsMapping {
public:
    static CStringsMapping& GetInstance();
    void Load(const std::string& networkName) { m_networkName = networkName; }
    const std::string& GetNetworkName() const { return m_networkName; }

private:
    CStringsMapping() = default;
    std::string m_networkName;
};
