// Building URL queries: key order, bare keys, escaping and lookups.

#include "netlib/src/converters/HttpGetQuery.h"
#include "gemkplatform/tests/support/LogCapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace netlib::testing {
namespace {

using converters::HttpGetQuery;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

TEST(HttpGetQueryTest, EmptyValuesStandAsBareKeysAndValuesAreEscaped)
{
    HttpGetQuery query;
    // Of the three pairs, b loses its equals sign along with its empty value, and the space in c
    // becomes %20. ToNetworkData must yield the same text as ToString.
    query["a"] = "1";
    query["b"] = "";
    query["c"] = "x y";
    EXPECT_EQ(query.ToString(), "a=1&b&c=x%20y");
    EXPECT_EQ(NetworkData::ToString(query.ToNetworkData()), "a=1&b&c=x%20y");
}

TEST(HttpGetQueryTest, KeysKeepTheOrderOfTheirFirstUse)
{
    HttpGetQuery query;
    query["z"] = "1";
    query["a"] = "2";
    // The second assignment replaces the value where the key already stands, so z stays ahead of
    // a. The & inside the value becomes %26, since a raw one would start a new pair.
    query["z"] = "3&4";
    EXPECT_EQ(query.ToString(), "z=3%264&a=2");
}

TEST(HttpGetQueryTest, KeysAreWrittenAsTheyAre)
{
    HttpGetQuery query;
    // Escaping covers values alone: this space goes out raw, so callers must pass keys already fit
    // for a URL.
    query["k y"] = "v";
    EXPECT_EQ(query.ToString(), "k y=v");
}

TEST(HttpGetQueryTest, LookupsOfMissingKeys)
{
    HttpGetQuery query;
    EXPECT_EQ(query.ToString(), "");
    EXPECT_EQ(query.GetValue("missing"), "");
    // GetValue answers a missing key with an empty string; NO_TYPE is what marks the key as
    // absent.
    EXPECT_EQ(query.GetValueType("missing"), HttpGetQuery::NO_TYPE);
    query["k"] = "v";
    EXPECT_EQ(query.GetValue("k"), "v");
    EXPECT_EQ(query.GetValueType("k"), HttpGetQuery::VALUE_TYPE);
}

TEST(HttpGetQueryTest, ReusingASingleValueKeyLogsNothing)
{
    // Starts before the assignments so that it can hear them.
    const gemk::testing::CLogCapture capture(gemk::log::Level::Check);
    HttpGetQuery query;
    query["k"] = "1";
    query["k"] = "2";
    EXPECT_THAT(capture.Texts(), IsEmpty());
    EXPECT_EQ(query.ToString(), "k=2");
}

} // namespace
} // namespace netlib::testing
