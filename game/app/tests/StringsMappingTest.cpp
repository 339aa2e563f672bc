/*
 * Feeds small JSON configs to CStringsMapping and checks which id or text it picks for a network
 * name. The parameterized suites build a fresh mapping per case, load it and then query it. A
 * member named after the network is preferred to "*", and a failed lookup gives 0 or an empty
 * text. The last test uses the shared instance behind the free functions, so it has to put that
 * instance back.
 */
#include "game/app/StringsMapping.h"

#include "GameTestSupport.h"
#include "game/app/ConfigManager.h"
#include "game/app/Value.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace game {
namespace {

// One lookup by key. The name becomes part of the test's name, so it must be unique and
// alphanumeric; an id of 0 means the key is expected to find nothing.
struct MappingCase {
    const char* name;
    const char* network;
    std::vector<const char*> configs; // loaded in this order; "null" is a missing file
    const char* key;
    int id;
};

class StringsMappingIdTest : public testing::TestWithParam<MappingCase> {};

TEST_P(StringsMappingIdTest, MapsTheKeyForTheNetwork)
{
    CStringsMapping mapping;
    // The configs go into one mapping, so a later one is laid over the ids already there.
    for (const char* config : GetParam().configs)
        mapping.Load(GetParam().network, Value::FromJson(config));
    // The network name must be set even when the config is null or an array.
    EXPECT_EQ(mapping.GetNetworkName(), GetParam().network);
    EXPECT_EQ(mapping.FindId(GetParam().key), GetParam().id);
}

// "bad" holds a number where the others hold an object per network.
const char kConfig[] = R"({"title": {"vk": 12, "*": 3}, "any": {"*": 7}, "none": {"ok": 5}, "bad": 4})";

INSTANTIATE_TEST_SUITE_P(Cases, StringsMappingIdTest,
    testing::Values(MappingCase{"NetworkMember", "vk", {kConfig}, "title", 12},
        MappingCase{"StarForAnotherNetwork", "fb", {kConfig}, "title", 3},
        MappingCase{"OnlyStar", "vk", {kConfig}, "any", 7},
        MappingCase{"Neither", "vk", {kConfig}, "none", 0},
        MappingCase{"NotAnObject", "vk", {kConfig}, "bad", 0},
        MappingCase{"UnknownName", "vk", {kConfig}, "missing", 0},
        MappingCase{"SecondLoadKeepsLostKeys", "vk", {kConfig, R"({"title": {"vk": 1}})"}, "any", 7},
        MappingCase{"SecondLoadOverwrites", "vk", {kConfig, R"({"title": {"vk": 1}})"}, "title", 1},
        MappingCase{"MissingFileMapsNothing", "vk", {"null"}, "title", 0},
        MappingCase{"ConfigNotAnObject", "vk", {"[1, 2]"}, "title", 0}),
    [](const testing::TestParamInfo<MappingCase>& info) { return info.param.name; });

struct TextCase {
    const char* name;
    const char* network;
    const char* value;
    const char* text;
};

class StringsMappingTextTest : public testing::TestWithParam<TextCase> {};

TEST_P(StringsMappingTextTest, TakesTheNetworksText)
{
    CStringsMapping mapping;
    // The texts carry their own network members, so the mapping needs only the network name.
    mapping.Load(GetParam().network, Value());
    EXPECT_EQ(mapping.GetText(Value::FromJson(GetParam().value)), GetParam().text);
}

// The network's member is final once present: with "vk" set to 5 the result is empty, not the
// "Join" under "*".
INSTANTIATE_TEST_SUITE_P(Cases, StringsMappingTextTest,
    testing::Values(TextCase{"NetworkMember", "vk", R"({"vk": "Join us", "*": "Join"})", "Join us"},
        TextCase{"StarUnderAnotherNetwork", "fb", R"({"vk": "Join us", "*": "Join"})", "Join"},
        TextCase{"NeitherMember", "fb", R"({"vk": "Join us"})", ""},
        TextCase{"MemberNotAText", "vk", R"({"vk": 5, "*": "Join"})", ""},
        TextCase{"PlainString", "vk", R"("Hello")", "Hello"},
        TextCase{"Number", "vk", "42", ""},
        TextCase{"Null", "vk", "null", ""}),
    [](const testing::TestParamInfo<TextCase>& info) { return info.param.name; });

// The game's own mapping reads "strings_mapping.config" of the project folder through the
// configuration cache, which keeps a file once it was read.
TEST(StringsMappingFile, TheGamesMappingReadsTheProjectFile)
{
    // A copy, not a reference, since the loads below change the shared instance.
    const CStringsMapping saved = CStringsMapping::GetInstance();
    test::WriteFile(test::ProgramFolder(), "project/strings_mapping.config", R"({"invite": {"vk": 31, "*": 30}})");
    CStringsMapping::GetInstance().Load("vk");
    // The later load for "fb" still finds 30, which shows that it was served from the cache.
    test::RemoveFile(test::ProgramFolder(), "project/strings_mapping.config");
    EXPECT_EQ(FindStringsMappingId("invite"), 31);
    EXPECT_EQ(FindStringsMappingId("other"), 0);
    EXPECT_EQ(GetStringsMappingText(Value::FromJson(R"({"vk": "a", "*": "b"})")), "a");
    CStringsMapping::GetInstance().Load("fb");
    EXPECT_EQ(FindStringsMappingId("invite"), 30);
    EXPECT_EQ(GetStringsMappingText(Value::FromJson(R"({"vk": "a", "*": "b"})")), "b");
    CStringsMapping::GetInstance() = saved;
}

} // namespace
} // namespace game
