/*
 * Checks the media type table from two sides. One test walks the rows directly for their count,
 * end points and form, and a parameterized test sends type strings through
 * GetExtensionForMediaType and compares the extension that comes back. The tests share no state,
 * so they can run in any order.
 */
#include "filedownloader/src/FileDownloader.h"
#include "filedownloader/src/MediaTypes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace filedownloader {
namespace {

TEST(MediaTypes, TableRunsFromAndrewInsetToCooltalk)
{
    // Fatal on a mismatch, because index 764 below is the last row only while there are 765.
    ASSERT_EQ(std::size(kMediaTypes), 765u);
    EXPECT_STREQ(kMediaTypes[0].type, "application/andrew-inset");
    EXPECT_STREQ(kMediaTypes[0].extension, "ez");
    EXPECT_STREQ(kMediaTypes[764].type, "x-conference/x-cooltalk");
    EXPECT_STREQ(kMediaTypes[764].extension, "ice");
    // Every row is a type with an extension, and no type is listed twice.
    std::set<std::string> types;
    for (const SMediaType& row : kMediaTypes) {
        // A null has to end the test here, since strchr, strlen and the set's std::string would
        // all dereference it.
        ASSERT_NE(row.type, nullptr);
        ASSERT_NE(row.extension, nullptr);
        EXPECT_NE(std::strchr(row.type, '/'), nullptr) << row.type;
        EXPECT_GT(std::strlen(row.extension), 0u) << row.type;
        EXPECT_TRUE(types.insert(row.type).second) << row.type;
    }
}

struct SLookupCase {
    const char* type;
    const char* extension; // null: not found
};

class CMediaTypeLookup : public ::testing::TestWithParam<SLookupCase> {};

TEST_P(CMediaTypeLookup, FindsTheExactType)
{
    const char* found = GetExtensionForMediaType(GetParam().type);
    // A miss is reported as null, not as an empty string; the message streams `found` only on
    // failure, when it is non-null.
    if (GetParam().extension == nullptr)
        EXPECT_EQ(found, nullptr) << found;
    else
        EXPECT_STREQ(found, GetParam().extension);
}

// Without a name generator the cases are numbered by position, so inserting one renames those
// after it.
INSTANTIATE_TEST_SUITE_P(Table, CMediaTypeLookup,
    ::testing::Values(SLookupCase{"application/octet-stream", "bin"}, SLookupCase{"application/zip", "zip"},
        SLookupCase{"text/html", "html"}, SLookupCase{"text/plain", "txt"}, SLookupCase{"image/jpeg", "jpeg"},
        SLookupCase{"image/png", "png"}, SLookupCase{"application/andrew-inset", "ez"},
        SLookupCase{"x-conference/x-cooltalk", "ice"},
        // The whole value, compared exactly.
        SLookupCase{"Text/Plain", nullptr}, SLookupCase{"text/plain; charset=x", nullptr},
        SLookupCase{"text/plain ", nullptr}, SLookupCase{"text", nullptr}, SLookupCase{"", nullptr},
        // A type of the list without an extension is not in the table.
        SLookupCase{"application/activemessage", nullptr}));

} // namespace
} // namespace filedownloader
