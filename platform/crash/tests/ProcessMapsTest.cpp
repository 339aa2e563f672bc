/*
 * Tests the parser of the memory map listing, first on a fixed text with known addresses and then
 * on the live listing of the test process. Entries and modules hold pointers into the text they
 * were read from, so each test keeps that text alive for as long as it looks at a path. The live
 * tests run reading, collecting and lookup one after the other and check the results against
 * addresses of the test's own code and stack.
 */
#include "platform/crash/ProcessMaps.h"

#include "platform/os/Folders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::crash::MapsEntry;
using platform::crash::ModuleRange;

// Three files here count as modules: the program, the C library and the deleted plugin, whose path
// contains a space. The font has no executable mapping, the heap and the nameless range belong to
// no file, and [vdso] and [vsyscall] are executable but are not files. The program and the C
// library begin with a mapping that is not executable, which still has to become the base of the
// module.
const char kListing[] =
    "55d0c0000000-55d0c0001000 r--p 00000000 08:01 1001                       /opt/game/meadow\n"
    "55d0c0001000-55d0c0005000 r-xp 00001000 08:01 1001                       /opt/game/meadow\n"
    "55d0c0005000-55d0c0006000 r--p 00005000 08:01 1001                       /opt/game/meadow\n"
    "55d0c0006000-55d0c0007000 rw-p 00006000 08:01 1001                       /opt/game/meadow\n"
    "55d0c0007000-55d0c0028000 rw-p 00000000 00:00 0                          [heap]\n"
    "7f0000000000-7f0000100000 r--p 00000000 08:01 2002                       /usr/share/fonts/a.ttf\n"
    "7f0000100000-7f0000128000 r--p 00000000 08:01 3003                       /usr/lib/libc.so.6\n"
    "7f0000128000-7f00002bd000 r-xp 00028000 08:01 3003                       /usr/lib/libc.so.6\n"
    "7f00002bd000-7f0000315000 r--p 001bd000 08:01 3003                       /usr/lib/libc.so.6\n"
    "7f0000315000-7f0000320000 rw-p 00000000 00:00 0 \n"
    "7f0000400000-7f0000401000 r-xp 00000000 08:01 4004                       /tmp/old plugin.so (deleted)\n"
    "7ffd00000000-7ffd00021000 rw-p 00000000 00:00 0                          [stack]\n"
    "7ffd000fe000-7ffd00100000 r-xp 00000000 00:00 0                          [vdso]\n"
    "ffffffffff600000-ffffffffff601000 --xp 00000000 00:00 0                  [vsyscall]\n";

std::string PathOf(const ModuleRange& module)
{
    // The path is not terminated inside the listing, so it has to be cut by its length.
    return std::string(module.path, module.pathLength);
}

TEST(ProcessMaps, ALineGivesRangePermissionsOffsetAndPath)
{
    const std::string line = "7f0000128000-7f00002bd000 r-xp 00028000 08:01 3003    /usr/lib/libc.so.6";
    MapsEntry entry;
    ASSERT_TRUE(platform::crash::ParseMapsLine(line.data(), line.data() + line.size(), &entry));
    EXPECT_EQ(entry.start, 0x7f0000128000u);
    EXPECT_EQ(entry.end, 0x7f00002bd000u);
    EXPECT_EQ(entry.offset, 0x28000u);
    EXPECT_TRUE(entry.readable);
    EXPECT_TRUE(entry.executable);
    EXPECT_EQ(std::string(entry.path, entry.pathLength), "/usr/lib/libc.so.6");

    const std::string anonymous = "7f0000315000-7f0000320000 ---p 00000000 00:00 0";
    // The entry still holds the values of the line before, so this also shows that a line without
    // a path resets the length and the permissions.
    ASSERT_TRUE(platform::crash::ParseMapsLine(anonymous.data(), anonymous.data() + anonymous.size(), &entry));
    EXPECT_FALSE(entry.readable);
    EXPECT_EQ(entry.pathLength, 0u);

    // In order: an empty line, plain text, a range that breaks off, a range whose end 7e00 lies
    // below its start 7f00, and an offset that is not hexadecimal.
    for (const std::string bad : {"", "garbage", "7f00-", "7f00-7e00 r-xp 0 08:01 1 /x", "7f00-7f10 r-xp zz 08:01 1 /x"}) {
        EXPECT_FALSE(platform::crash::ParseMapsLine(bad.data(), bad.data() + bad.size(), &entry)) << bad;
    }
}

TEST(ProcessMaps, ModulesAreTheFilesWithCodeFromTheirFirstToTheirLastMapping)
{
    ModuleRange modules[8];
    // The length leaves out the terminating zero of the literal.
    const size_t count = platform::crash::CollectModules(kListing, sizeof(kListing) - 1, modules, 8);
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(PathOf(modules[0]), "/opt/game/meadow");
    EXPECT_EQ(modules[0].base, 0x55d0c0000000u);
    // The heap starts exactly at this address but is not added to the module, because it has a
    // different path.
    EXPECT_EQ(modules[0].end, 0x55d0c0007000u);
    EXPECT_EQ(PathOf(modules[1]), "/usr/lib/libc.so.6");
    // The base is the first, read-only mapping, although the code only starts 0x28000 bytes later.
    // The nameless range right behind the last mapping is left out.
    EXPECT_EQ(modules[1].base, 0x7f0000100000u);
    EXPECT_EQ(modules[1].end, 0x7f0000315000u);
    EXPECT_EQ(PathOf(modules[2]), "/tmp/old plugin.so (deleted)");
}

TEST(ProcessMaps, ModulesBeyondTheCapacityAreLeftOut)
{
    ModuleRange modules[2];
    // The modules kept are the first ones in address order; with a capacity of 0 none is stored
    // and the count is 0.
    EXPECT_EQ(platform::crash::CollectModules(kListing, sizeof(kListing) - 1, modules, 2), 2u);
    EXPECT_EQ(PathOf(modules[1]), "/usr/lib/libc.so.6");
    EXPECT_EQ(platform::crash::CollectModules(kListing, sizeof(kListing) - 1, modules, 0), 0u);
}

TEST(ProcessMaps, FindMappingGivesTheMappingHoldingAnAddress)
{
    MapsEntry entry;
    // This address is 8 bytes below the end of the stack mapping and still inside it. The end
    // itself, 0x7ffd00021000, is already outside, and 0x10 lies below the first mapping.
    ASSERT_TRUE(platform::crash::FindMapping(kListing, sizeof(kListing) - 1, 0x7ffd00020ff8u, &entry));
    EXPECT_EQ(entry.start, 0x7ffd00000000u);
    EXPECT_EQ(std::string(entry.path, entry.pathLength), "[stack]");
    EXPECT_FALSE(platform::crash::FindMapping(kListing, sizeof(kListing) - 1, 0x7ffd00021000u, &entry));
    EXPECT_FALSE(platform::crash::FindMapping(kListing, sizeof(kListing) - 1, 0x10u, &entry));
}

TEST(ProcessMaps, TheLiveListingHoldsThisProgramAndItsStack)
{
    // Static, so that 512 KiB do not go on the test's own stack.
    static char listing[512 * 1024];
    const size_t length = platform::crash::ReadProcessMaps(listing, sizeof(listing));
    ASSERT_GT(length, 0u);
    EXPECT_EQ(listing[length - 1], '\n');
    ModuleRange modules[512];
    const size_t count = platform::crash::CollectModules(listing, length, modules, 512);
    const std::string program = platform::os::GetModulePath();
    // The address of a function linked into this program must fall inside the module that carries
    // the program's path.
    const auto code = reinterpret_cast<uint64_t>(&platform::crash::CollectModules);
    bool found = false;
    for (size_t i = 0; i < count; ++i)
        found = found || (PathOf(modules[i]) == program && modules[i].base <= code && code < modules[i].end);
    EXPECT_TRUE(found) << program;

    int local = 0;
    MapsEntry stack;
    ASSERT_TRUE(platform::crash::FindMapping(listing, length, reinterpret_cast<uint64_t>(&local), &stack));
    // Only readability is checked: the kernel gives the name [stack] to the main thread's stack
    // alone.
    EXPECT_TRUE(stack.readable);
}

TEST(ProcessMaps, ATooSmallBufferKeepsWholeLinesOnly)
{
    // The listing of a running process is much longer than this, so it has to be cut. Its first
    // line must fit into the 300 bytes, or no whole line would remain and the length would be 0.
    char listing[300];
    const size_t length = platform::crash::ReadProcessMaps(listing, sizeof(listing));
    ASSERT_GT(length, 0u);
    ASSERT_LT(length, sizeof(listing));
    EXPECT_EQ(listing[length - 1], '\n');
}

} // namespace
