// The JSON converters: typed reads with defaults, arrays read in order, binary data as
// base64, parsing and writing, and values that jsoncpp would throw on.

#include "netlib/src/converters/JsonObject.h"
#include "netlib/src/converters/TextConverters.h"
#include "gemkplatform/tests/support/LogCapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <json/reader.h>

#include <cstdint>
#include <functional>
#include <string>

namespace netlib::testing {
namespace {

using converters::JsonArray;
using converters::JsonObject;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Passes pointer and size, which carry the whole text; a NetworkData made from the std::string
// itself would stop at its first zero byte.
NetworkData Text(const std::string& text)
{
    return NetworkData(text.data(), static_cast<uint32_t>(text.size()));
}

// Gives an object even when the text does not parse. The outcome is not returned, so a test that
// needs it has to look at the log, as CJsonParse does.
JsonObject Parse(const std::string& text)
{
    return JsonObject(Text(text));
}

// Nested(2) is "[[]]": well-formed text whose depth is the argument. A negative depth would turn
// into a huge unsigned count and throw.
std::string Nested(int depth)
{
    return std::string(depth, '[') + std::string(depth, ']');
}

// A row carries its expectation as a function, because the type asked of GetValue differs from row
// to row and one field for an expected value could not hold them all.
struct SReadCase {
    const char* name;
    const char* json; // an object with the member "k", or other text
    std::function<void(const JsonObject&)> check;
};

// A read that does not fit gives the type's default, neither a conversion nor a throw: "5" read as
// int is 0, not 5. Reals are cut towards zero, but only within range: 3e10 and 4294967295 lie
// above the int limit 2147483647 and give 0, where a plain narrowing of the latter would give -1.
// For uint64_t, -1 and 1e30 give 0 while the largest value passes unchanged.
const SReadCase kReadCases[] = {
    {"IntOfStringIsZero", R"({"k":"5"})", [](const JsonObject& o) { EXPECT_EQ(o.GetValue<int>("k"), 0); }},
    {"IntOfTrueIsZero", R"({"k":true})", [](const JsonObject& o) { EXPECT_EQ(o.GetValue<int>("k"), 0); }},
    {"IntOfRealIsCut", R"({"k":2.75})", [](const JsonObject& o) { EXPECT_EQ(o.GetValue<int>("k"), 2); }},
    {"IntOfNegativeRealIsCutTowardsZero", R"({"k":-2.75})",
        [](const JsonObject& o) { EXPECT_EQ(o.GetValue<int>("k"), -2); }},
    {"DoubleOfInt", R"({"k":7})", [](const JsonObject& o) { EXPECT_EQ(o.GetValue<double>("k"), 7.0); }},
    {"StringOfMissingKeyIsEmpty", R"({"j":"x"})", [](const JsonObject& o) { EXPECT_EQ(o.GetValue<std::string>("k"), ""); }},
    {"StringOfString", R"({"k":"v"})", [](const JsonObject& o) { EXPECT_EQ(o.GetValue<std::string>("k"), "v"); }},
    {"IntOutOfRangeReal", R"({"k":3e10})", [](const JsonObject& o) { EXPECT_EQ(o.GetValue<int>("k"), 0); }},
    {"IntOutOfRangeInteger", R"({"k":4294967295})", [](const JsonObject& o) { EXPECT_EQ(o.GetValue<int>("k"), 0); }},
    {"IntAtItsLimit", R"({"k":-2147483648})",
        [](const JsonObject& o) { EXPECT_EQ(o.GetValue<int>("k"), -2147483647 - 1); }},
    {"UInt64OfMinusOne", R"({"k":-1})", [](const JsonObject& o) { EXPECT_EQ(o.GetValue<uint64_t>("k"), 0u); }},
    {"UInt64OfLargest", R"({"k":18446744073709551615})",
        [](const JsonObject& o) { EXPECT_EQ(o.GetValue<uint64_t>("k"), UINT64_MAX); }},
    {"UInt64OfRealPastTheRange", R"({"k":1e30})", [](const JsonObject& o) { EXPECT_EQ(o.GetValue<uint64_t>("k"), 0u); }},
    {"ObjectOfArrayIsEmpty", R"({"k":[1]})",
        [](const JsonObject& o) { EXPECT_TRUE(o.GetValue<JsonObject>("k").IsEmpty()); }},
    {"ArrayOfObjectHasNoElements", R"({"k":{"a":"b"}})",
        [](const JsonObject& o) { EXPECT_FALSE(o.GetValue<JsonArray>("k").HasNext()); }},
    {"NestedObject", R"({"k":{"a":"b"}})",
        [](const JsonObject& o) { EXPECT_EQ(o.GetValue<JsonObject>("k").GetValue<std::string>("a"), "b"); }},
    {"BinaryOfStringIsEmpty", R"({"k":"YWJj"})", [](const JsonObject& o) { EXPECT_EQ(o.GetValue<NetworkData>("k").size, 0u); }},
    {"BinaryOfEmptyArrayIsEmpty", R"({"k":[]})", [](const JsonObject& o) { EXPECT_EQ(o.GetValue<NetworkData>("k").size, 0u); }},
    {"BinaryOfBase64Array", R"({"k":["YWJj"]})",
        [](const JsonObject& o) { EXPECT_EQ(NetworkData::ToString(o.GetValue<NetworkData>("k")), "abc"); }},
    // jsoncpp throws on member lookups of anything but an object.
    {"ArrayRootHasNoKeys", "[1,2]",
        [](const JsonObject& o) {
            EXPECT_FALSE(o.HasValue("k"));
            EXPECT_EQ(o.GetValueType("k"), JsonObject::kAbsentValue);
            EXPECT_EQ(o.GetValue<int>("k"), 0);
            EXPECT_EQ(o.GetValue<std::string>("k"), "");
            EXPECT_THAT(o.GetKeys(), IsEmpty());
            // Two elements are present, so the value is not empty even though it has no keys.
            EXPECT_FALSE(o.IsEmpty());
        }},
    {"KeysAreSorted", R"({"b":1,"a":2,"c":3})", [](const JsonObject& o) { EXPECT_THAT(o.GetKeys(), ElementsAre("a", "b", "c")); }},
};

class CJsonRead : public ::testing::TestWithParam<SReadCase> {};

TEST_P(CJsonRead, GivesTheValueOrTheDefault)
{
    // The parsed object is a temporary that lives until the call ends, so a check may use the
    // reference but must not keep it.
    GetParam().check(Parse(GetParam().json));
}

// The case name becomes part of the test name, so GoogleTest needs it to be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, CJsonRead, ::testing::ValuesIn(kReadCases),
    [](const ::testing::TestParamInfo<SReadCase>& info) { return std::string(info.param.name); });

// The numbers are jsoncpp's own type numbers raised by one, which leaves 0 for a missing key. Null
// is 0 in jsoncpp and 1 here, an object is 7 there and 8 here. A missing key and a stored null can
// thus be told apart.
TEST(JsonObjectTest, ValueTypesAreJsoncppTypesPlusOne)
{
    // The value of "u" is beyond the signed 64-bit range, so jsoncpp has to store it as unsigned;
    // a small positive number would be stored as signed and give 2 instead of 3.
    const JsonObject object = Parse(R"({"n":null,"i":-1,"u":18446744073709551615,"r":0.5,"s":"x","b":false,"a":[],"o":{}})");
    EXPECT_EQ(object.GetValueType("missing"), 0);
    EXPECT_EQ(object.GetValueType("n"), 1);
    EXPECT_EQ(object.GetValueType("i"), 2);
    EXPECT_EQ(object.GetValueType("u"), 3);
    EXPECT_EQ(object.GetValueType("r"), 4);
    EXPECT_EQ(object.GetValueType("s"), 5);
    EXPECT_EQ(object.GetValueType("b"), 6);
    EXPECT_EQ(object.GetValueType("a"), 7);
    EXPECT_EQ(object.GetValueType("o"), 8);
}

TEST(JsonObjectTest, EmptyForNullEmptyArrayAndEmptyObject)
{
    EXPECT_TRUE(JsonObject(Json::Value()).IsEmpty());
    EXPECT_TRUE(JsonObject(Json::Value(Json::arrayValue)).IsEmpty());
    EXPECT_TRUE(JsonObject().IsEmpty());
    EXPECT_FALSE(Parse(R"({"a":1})").IsEmpty());
}

TEST(JsonObjectTest, BinaryDataTravelsAsOneBase64String)
{
    JsonObject object;
    // The three bytes become the four characters YWJj, wrapped in an array of one string. The
    // array is needed for reading back: a bare base64 string gives empty data.
    object.SetValue("k", NetworkData("abc"));
    EXPECT_EQ(NetworkData::ToString(object.ToNetworkData()), "{\"k\":[\"YWJj\"]}\n");
    const JsonObject back(object.ToNetworkData());
    EXPECT_EQ(NetworkData::ToString(back.GetValue<NetworkData>("k")), "abc");
}

TEST(JsonObjectTest, WritesCompactAndStyledText)
{
    EXPECT_EQ(NetworkData::ToString(JsonObject().ToNetworkData()), "{}\n");
    JsonObject object;
    object.SetValue("b", Json::Value(1));
    // "b" is set first and still written last: jsoncpp keeps members sorted by key, so the order
    // of the calls does not show in the text.
    object.SetValue("a", Json::Value("x"));
    object.SetValue("a", Json::Value("y")); // replaces
    EXPECT_EQ(NetworkData::ToString(object.ToNetworkData()), "{\"a\":\"y\",\"b\":1}\n");
    EXPECT_EQ(object.ToStyledString(), "{\n   \"a\" : \"y\",\n   \"b\" : 1\n}\n");
}

TEST(JsonObjectTest, SetValueOnAValueThatIsNoObjectLeavesIt)
{
    const gemk::testing::CLogCapture capture(gemk::log::Level::Check);
    JsonObject object(Json::Value(Json::arrayValue));
    object.SetValue("k", Json::Value(1));
    EXPECT_EQ(NetworkData::ToString(object.ToNetworkData()), "[]\n");
    EXPECT_THAT(capture.Texts().back(), HasSubstr("non Object type"));
    // Null is the exception: the first write turns it into an object. The braces matter as well,
    // since with parentheses this line would declare a function.
    JsonObject null{Json::Value()};
    null.SetValue("k", Json::Value(1));
    EXPECT_EQ(null.GetValue<int>("k"), 1);
}

TEST(JsonObjectTest, MemberWriteAccessMakesTheMemberWhenAbsent)
{
    JsonObject object;
    object["b"] = 2;
    // Neither level exists yet; reaching for "a" makes it, and reaching into it makes "inner". The
    // number must not pass through a double on its way, as a double cannot hold it exactly.
    object["a"]["inner"] = Json::UInt64(18446744073709551615u);
    object["b"] = Json::Value(3); // the same member again
    EXPECT_EQ(NetworkData::ToString(object.ToNetworkData()), "{\"a\":{\"inner\":18446744073709551615},\"b\":3}\n");
    JsonObject null{Json::Value()};
    null["k"] = "v";
    EXPECT_EQ(null.GetValue<std::string>("k"), "v");
}

TEST(JsonObjectTest, MemberWriteAccessOnAValueThatIsNoObjectLeavesIt)
{
    const gemk::testing::CLogCapture capture(gemk::log::Level::Check);
    JsonObject object(Json::Value(Json::arrayValue));
    object["k"] = 1;
    object["j"]["deeper"] = 2; // a fresh value each time, whatever was written before
    // The earlier write to "j" must not be visible: a shared fallback that kept its contents would
    // give {"deeper":2} here instead of null.
    EXPECT_EQ(object["j"], Json::Value());
    EXPECT_EQ(NetworkData::ToString(object.ToNetworkData()), "[]\n");
    EXPECT_THAT(capture.Texts().back(), HasSubstr("non Object type"));
}

struct SParseCase {
    const char* name;
    std::string text;
    bool parses;
};

// Only an object or an array is accepted as the root, and a comment before it is refused. Reading
// ends with the root, so the stray x after it does no harm. Nested(5000) is well-formed and fails
// by its depth alone.
const SParseCase kParseCases[] = {
    {"Object", R"({"a":1})", true},
    {"ArrayRoot", "[1,2]", true},
    {"NumberRoot", "5", false},
    {"StringRoot", "\"x\"", false},
    {"CommentBeforeTheRoot", "/* c */ {\"a\":1}", false},
    {"Empty", "", false},
    {"Broken", "{\"a\":", false},
    {"TrailingContentIgnored", "{\"a\":1} x", true},
    {"NestedFiveThousandDeep", Nested(5000), false},
    {"NestedFiftyDeep", Nested(50), true},
};

class CJsonParse : public ::testing::TestWithParam<SParseCase> {};

// A parse is logged at the level Error when it fails, and at 0 when it succeeds.
TEST_P(CJsonParse, IsLoggedByItsOutcome)
{
    // The capture has to exist before the parse. It takes the level Error, so a parse that
    // succeeds leaves no record in it.
    const gemk::testing::CLogCapture capture(gemk::log::Level::Error);
    const JsonObject object = Parse(GetParam().text);
    const auto records = capture.Records();
    if (GetParam().parses) {
        EXPECT_THAT(records, IsEmpty());
    } else {
        ASSERT_EQ(records.size(), 1u);
        EXPECT_THAT(records[0].text, HasSubstr("JsonObject parsed from NetworkData:"));
        EXPECT_THAT(records[0].params, ElementsAre(std::make_pair(std::string("parsingResult"), std::string("0"))));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CJsonParse, ::testing::ValuesIn(kParseCases),
    [](const ::testing::TestParamInfo<SParseCase>& info) { return std::string(info.param.name); });

TEST(JsonArrayTest, ReadsInOrderAndLeavesTargetsPastTheEnd)
{
    const JsonObject object = Parse(R"({"k":["x","y"]})");
    // The array is const and can still be read with >>, which moves its read position all the
    // same.
    const JsonArray array = object.GetValue<JsonArray>("k");
    std::string first;
    std::string second;
    std::string third = "unchanged";
    // The third read finds no element and leaves its target as it was. Nothing in the target tells
    // the caller so; HasNext does.
    array >> first >> second >> third;
    EXPECT_EQ(first, "x");
    EXPECT_EQ(second, "y");
    EXPECT_EQ(third, "unchanged");
    EXPECT_FALSE(array.HasNext());
}

TEST(JsonArrayTest, ReadsObjects)
{
    // The parsed object is gone after this statement, so the array has to hold its elements
    // independently of it.
    const JsonArray array = Parse(R"({"k":[{"a":1},{"a":2}]})").GetValue<JsonArray>("k");
    JsonObject first;
    JsonObject second;
    array >> first >> second;
    EXPECT_EQ(first.GetValue<int>("a"), 1);
    EXPECT_EQ(second.GetValue<int>("a"), 2);
}

TEST(JsonArrayTest, OverAValueThatIsNoArrayHasNoElements)
{
    const gemk::testing::CLogCapture capture(gemk::log::Level::Check);
    Json::Value object(Json::objectValue);
    object["a"] = "b";
    // The value is kept as given although it is no array: reads find nothing and Append changes
    // nothing, which the comparison at the end confirms.
    JsonArray array(object);
    EXPECT_THAT(capture.Texts().at(0), HasSubstr("Copy-constructing JsonArray with non Array type"));
    EXPECT_FALSE(array.HasNext());
    std::string target = "unchanged";
    array >> target;
    EXPECT_EQ(target, "unchanged");
    array.Append(Json::Value(1));
    EXPECT_EQ(array.GetJsonValue(), object);
}

TEST(JsonArrayTest, AppendAddsAtTheEnd)
{
    JsonArray array;
    array.Append(Json::Value("a"));
    array.Append(Json::Value("b"));
    std::string first;
    std::string second;
    array >> first >> second;
    EXPECT_EQ(first + second, "ab");
}

TEST(JsonArrayTest, CountsElementsOfArraysOnly)
{
    EXPECT_EQ(Parse(R"({"k":[1,"two",{},[]]})").GetValue<JsonArray>("k").GetSize(), 4u);
    EXPECT_EQ(Parse(R"({"k":[]})").GetValue<JsonArray>("k").GetSize(), 0u);
    EXPECT_EQ(JsonArray(Json::Value(Json::objectValue)).GetSize(), 0u);
    EXPECT_EQ(JsonArray(Json::Value("text")).GetSize(), 0u);
    EXPECT_EQ(JsonArray(Json::Value()).GetSize(), 0u);
}

TEST(JsonArrayTest, CountGrowsWithAppendAndIgnoresTheReadPosition)
{
    // A null value becomes an array at the first Append, much as a null JsonObject becomes an
    // object at its first write.
    JsonArray array(Json::Value{});
    array.Append(Json::Value(1));
    array.Append(Json::Value("b"));
    EXPECT_EQ(array.GetSize(), 2u);
    std::string first;
    array >> first;
    EXPECT_EQ(array.GetSize(), 2u);
}

TEST(JsonObjectTest, ChecksNameTheRefusedTypeWhenEnabled)
{
    const gemk::testing::CLogCapture capture(gemk::log::Level::Check);
    const JsonObject object = Parse(R"({"k":"5"})");
    EXPECT_EQ(object.GetValue<int>("k"), 0);
    EXPECT_EQ(object.GetValue<int>("none"), 0);
    const auto records = capture.Records();
    // One record comes from "k" and two from "none": the absent key is reported first, and then
    // the null found in its place is refused as not numeric.
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].text, "Requested value is not Numeric type (Expected: _value.isNumeric())");
    // This is jsoncpp's own number for a string, not the raised one that GetValueType gives, which
    // would be 5.
    EXPECT_THAT(records[0].params, ElementsAre(std::make_pair(std::string("_value.type()"), std::string("4"))));
    EXPECT_EQ(records[1].text, "JsonObject does not have key: (Expected: HasValue(_key)) none");
    EXPECT_THAT(records[2].params, ElementsAre(std::make_pair(std::string("_value.type()"), std::string("0"))));
}

TEST(TextConvertersTest, CommaJoins)
{
    // Commas go between elements only, so an empty list gives an empty string and a single element
    // stands alone.
    EXPECT_EQ(converters::JoinWithCommas(std::deque<uint64_t>{1, 2, 3}), "1,2,3");
    EXPECT_EQ(converters::JoinWithCommas(std::deque<uint64_t>{UINT64_MAX}), "18446744073709551615");
    EXPECT_EQ(converters::JoinWithCommas(std::deque<uint64_t>{}), "");
    EXPECT_EQ(converters::JoinWithCommas(std::list<std::string>{"a b", "c"}), "a b,c");
    EXPECT_EQ(converters::JoinWithCommas(std::list<std::string>{}), "");
}

TEST(TextConvertersTest, Base64String)
{
    EXPECT_EQ(ToBase64String(NetworkData("abc")), "YWJj");
    EXPECT_EQ(ToBase64String(NetworkData()), "");
}

} // namespace
} // namespace netlib::testing
