// The version table: what the server's table says about a package, and the merged table.

#include "profilelib/src/PackageVersions.h"

#include <gtest/gtest.h>
#include <json/reader.h>

#include <ostream>
#include <string>

namespace profilelib::test {
namespace {

using netlib::converters::JsonObject;

JsonObject Parse(const std::string& text)
{
    Json::Value value;
    EXPECT_TRUE(Json::Reader().parse(text, value)) << text;
    return JsonObject(value);
}

// The table as compact text with its names in sorted order, whatever order they were parsed in, so
// expected strings must be written sorted too.
std::string WireText(const JsonObject& object)
{
    std::string text = netlib::NetworkData::ToString(object.ToNetworkData());
    text.pop_back(); // the line feed
    return text;
}

// This device is "A"; the package asked about is "p".
struct SServerCase {
    // Becomes the test's name through the generator below, so it must be unique and hold only
    // letters, digits and underscores.
    const char* name;
    const char* local;
    const char* server;
    // What UpdateFromServer returns: whether the server has news about "p".
    bool changed;
    const char* after;
};

// GoogleTest finds this by the argument's namespace and prints the row's name for a parameter
// instead of its raw bytes.
std::ostream& operator<<(std::ostream& out, const SServerCase& row) { return out << row.name; }

// News is judged by the other devices' counters in "p": any difference counts, smaller as well as
// larger, so B at 4 here and 3 on the server is news. With news the server's table is taken as it
// is, and packages known only here stay as empty entries. Without news this device's counter is
// added where the server has none for it: {"A":2,"B":3} against {"B":3} gives both again. In
// packages other than "p", counters of other devices that only the local table holds are dropped,
// as with "q" and "r".
const SServerCase kServerCases[] = {
    {"NeverWrittenHereCountsAsChangedEvenWhenOthersMatch", R"({"p":{"B":3}})", R"({"p":{"B":3}})", true,
        R"({"p":{"B":3}})"},
    {"TheServersCounterForThisDeviceWinsOverALargerLocalOne", R"({"p":{"A":2}})", R"({"p":{"A":1}})", false,
        R"({"p":{"A":1}})"},
    {"AnEmptyServerPackageKeepsTheOwnCounter", R"({"p":{"A":2}})", R"({"p":{}})", false, R"({"p":{"A":2}})"},
    {"AServerWithoutThePackageKeepsTheOwnCounter", R"({"p":{"A":2}})", R"({})", false, R"({"p":{"A":2}})"},
    {"AnotherDeviceSmallerOnTheServerTakesTheServersTable", R"({"p":{"A":2,"B":4}})", R"({"p":{"A":1,"B":3}})",
        true, R"({"p":{"A":1,"B":3}})"},
    {"AnotherDeviceLargerOnTheServer", R"({"p":{"A":2,"B":3}})", R"({"p":{"B":4}})", true, R"({"p":{"B":4}})"},
    {"MatchingOthersAddTheOwnCounter", R"({"p":{"A":2,"B":3}})", R"({"p":{"B":3}})", false,
        R"({"p":{"A":2,"B":3}})"},
    {"WithNewsALocalOnlyPackageBecomesEmpty", R"({"p":{"A":1},"q":{"A":5}})", R"({"p":{"A":1,"C":1}})", true,
        R"({"p":{"A":1,"C":1},"q":{}})"},
    {"WithoutNewsOtherPackagesKeepOnlyTheOwnCounter", R"({"p":{"A":2},"q":{"A":3,"C":1},"r":{"C":2}})",
        R"({"p":{"A":2}})", false, R"({"p":{"A":2},"q":{"A":3},"r":{}})"},
    {"ServerOnlyPackagesAreTaken", R"({"p":{"A":2}})", R"({"p":{"A":2},"s":{"D":7}})", false,
        R"({"p":{"A":2},"s":{"D":7}})"},
    {"AnOwnCounterOfZeroIsNeverAdded", R"({"p":{"A":0}})", R"({"p":{}})", false, R"({"p":{}})"},
    {"CountersThatAreNoNumbersReadAsZero", R"({"p":{"A":1,"B":0}})", R"({"p":{"B":"x"}})", false,
        R"({"p":{"A":1,"B":0}})"},
    {"ATableThatIsNoObjectReadsAsEmpty", R"({"p":{"A":1}})", R"({"p":[1,2]})", false, R"({"p":{"A":1}})"},
};

class PackageVersionsFromServer : public ::testing::TestWithParam<SServerCase> {};

TEST_P(PackageVersionsFromServer, DecidesAndMerges)
{
    const SServerCase& row = GetParam();
    PackageVersions versions;
    versions.SetDeviceId("A");
    versions.SetPackages(Parse(row.local));
    // The call both decides and rewrites the table, so it has to run once, before the merged text
    // is read.
    EXPECT_EQ(versions.UpdateFromServer("p", Parse(row.server)), row.changed);
    EXPECT_EQ(WireText(versions.GetPackages()), row.after);
}

INSTANTIATE_TEST_SUITE_P(Cases, PackageVersionsFromServer, ::testing::ValuesIn(kServerCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PackageVersions, IncrementStartsAtOneAndCountsOnlyThisDevice)
{
    PackageVersions versions;
    versions.SetDeviceId("AA:BB:CC:00:11:22");
    EXPECT_EQ(versions.GetVersion("p"), 0u);
    EXPECT_EQ(versions.IncrementVersion("p"), 1u);
    EXPECT_EQ(versions.IncrementVersion("p"), 2u);
    EXPECT_EQ(versions.GetVersion("p"), 2u);
    // Asking for an unknown package gives 0 and adds no entry: "other" is absent from the text
    // compared next.
    EXPECT_EQ(versions.GetVersion("other"), 0u);
    EXPECT_EQ(WireText(versions.GetPackages()), R"({"p":{"AA:BB:CC:00:11:22":2}})");

    // The counter starts at 2^64 - 2 and is raised to 2^64 - 1, the largest uint64_t. Neither has
    // an exact double, so a detour through floating point would show here. B's 9 must stay
    // untouched.
    versions.SetPackages(Parse(R"({"p":{"B":9,"AA:BB:CC:00:11:22":18446744073709551614}})"));
    EXPECT_EQ(versions.IncrementVersion("p"), 18446744073709551615u);
    EXPECT_EQ(WireText(versions.GetPackages()), R"({"p":{"AA:BB:CC:00:11:22":18446744073709551615,"B":9}})");
    versions.Clear();
    EXPECT_EQ(WireText(versions.GetPackages()), "{}");
}

TEST(PackageVersions, MergeWithOnlyServerVersionsIsTheServersTableWithEmptyLocalPackages)
{
    PackageVersions versions;
    versions.SetDeviceId("A");
    versions.SetPackages(Parse(R"({"b":{"A":4},"p":{"A":2,"B":1}})"));
    // With true the own counters are not carried over, unlike in a merge without news: "p" loses
    // A's 2 and takes B's 2 from the server, and "b" is emptied although A had counted 4 there.
    versions.MergePackages(Parse(R"({"a":{"C":1},"p":{"B":2}})"), true);
    EXPECT_EQ(WireText(versions.GetPackages()), R"({"a":{"C":1},"b":{},"p":{"B":2}})");
}

TEST(PackageVersions, VersionMapAndKeySetReadTheGivenTable)
{
    // The readers must cope with odd tables: the text "no" reads as 0 but its device stays in the
    // map, and the key set lists "a" and "z" although one is a number and the other is empty. A
    // name in the key set therefore does not promise any counters.
    const JsonObject table = Parse(R"({"z":{},"p":{"B":3,"A":"no"},"a":1})");
    EXPECT_EQ(PackageVersions::GetPackageVersionMap("p", table), (PackageVersions::VersionMap{{"A", 0}, {"B", 3}}));
    EXPECT_TRUE(PackageVersions::GetPackageVersionMap("missing", table).empty());
    EXPECT_EQ(PackageVersions::GetKeySet(table), (PackageVersions::KeySet{"a", "p", "z"}));
}

} // namespace
} // namespace profilelib::test
