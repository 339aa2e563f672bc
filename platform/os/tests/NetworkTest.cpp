#include "platform/os/Network.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

using platform::os::GetFirstAdapterAddress;
using platform::os::NetworkAdapter;
using platform::os::NetworkAdapterSource;
using platform::os::SetNetworkAdapterSource;

std::vector<NetworkAdapter> g_adapters;
bool g_listReadable = true;

bool TestAdapters(std::vector<NetworkAdapter>* adapters)
{
    *adapters = g_adapters;
    return g_listReadable;
}

// Puts a list of the test's own in place of the machine's.
class NetworkTest : public ::testing::Test {
protected:
    void SetUp() override { m_saved = SetNetworkAdapterSource(&TestAdapters); }
    void TearDown() override
    {
        SetNetworkAdapterSource(m_saved);
        g_adapters.clear();
        g_listReadable = true;
    }

private:
    NetworkAdapterSource m_saved = nullptr;
};

TEST_F(NetworkTest, FirstAdapterSkipsLoopbackAndOtherAddressLengths)
{
    g_adapters = {{"lo", true, {0, 0, 0, 0, 0, 0}}, {"ib0", false, std::vector<uint8_t>(20, 7)},
        {"tun0", false, {}}, {"eth0", false, {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}},
        {"eth1", false, {1, 2, 3, 4, 5, 6}}};
    std::array<uint8_t, 6> address{};
    ASSERT_TRUE(GetFirstAdapterAddress(&address));
    EXPECT_EQ(address, (std::array<uint8_t, 6>{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}));
}

TEST_F(NetworkTest, NoSuitableAdapterOrNoListGivesNothing)
{
    std::array<uint8_t, 6> address{};
    g_adapters = {{"lo", true, {0, 0, 0, 0, 0, 0}}};
    EXPECT_FALSE(GetFirstAdapterAddress(&address));
    g_adapters = {{"eth0", false, {1, 2, 3, 4, 5, 6}}};
    g_listReadable = false;
    EXPECT_FALSE(GetFirstAdapterAddress(&address));
}

TEST(NetworkAdaptersTest, MachineListMarksItsLoopback)
{
    std::vector<NetworkAdapter> adapters;
    ASSERT_TRUE(platform::os::ListNetworkAdapters(&adapters));
    for (const NetworkAdapter& adapter : adapters) {
        if (adapter.name == "lo") {
            EXPECT_TRUE(adapter.isLoopback);
        }
        EXPECT_LE(adapter.hardwareAddress.size(), 8u);
    }
}

} // namespace
