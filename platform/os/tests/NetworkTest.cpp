/*
 * Checks which hardware address is picked from a list the test puts in place of the machine's,
 * then looks over the real list once. Loopback adapters and addresses of any length but six bytes
 * are passed over, and the first adapter left in list order wins.
 */
#include "platform/os/Network.h"
#include "platform/os/tests/ScopedAdapters.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

using platform::os::GetFirstAdapterAddress;
using platform::os::NetworkAdapter;

using platform::os::test::CScopedAdapters;

TEST(NetworkTest, FirstAdapterSkipsLoopbackAndOtherAddressLengths)
{
    const CScopedAdapters adapters({{"lo", true, {0, 0, 0, 0, 0, 0}}, {"ib0", false, std::vector<uint8_t>(20, 7)},
        {"tun0", false, {}}, {"eth0", false, {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}},
        {"eth1", false, {1, 2, 3, 4, 5, 6}}});
    std::array<uint8_t, 6> address{};
    ASSERT_TRUE(GetFirstAdapterAddress(&address));
    EXPECT_EQ(address, (std::array<uint8_t, 6>{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}));
}

TEST(NetworkTest, NoSuitableAdapterOrNoListGivesNothing)
{
    std::array<uint8_t, 6> address{};
    const CScopedAdapters adapters({{"lo", true, {0, 0, 0, 0, 0, 0}}});
    EXPECT_FALSE(GetFirstAdapterAddress(&address));
    // This list holds a suitable adapter, so the false result must come from the failed read. Set
    // changes the list of the scope already in force.
    CScopedAdapters::Set({{"eth0", false, {1, 2, 3, 4, 5, 6}}}, false);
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
