/*
 * Pins down the relative path that a file record leads to and the numbers behind the event codes.
 * The path cases feed an address and a folder to GetFileRelativePath and compare the joined text,
 * while the codes are compared as plain integers.
 */
#include "downloadmgr/src/ContentTypes.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace downloadmgr {
namespace {

struct SPlaceCase {
    const char* url;
    const char* relPath;
    const char* expected;
};

class CFileRelativePath : public ::testing::TestWithParam<SPlaceCase> {};

TEST_P(CFileRelativePath, IsTheFolderJoinedWithTheLastSegmentOfTheAddress)
{
    // The other fields keep their defaults, since the path comes from these two alone.
    ContentFile file;
    file.url = GetParam().url;
    file.rel_path = gemk::filesystem::Path(std::string(GetParam().relPath));
    EXPECT_EQ(GetFileRelativePath(file).GetUtf8String(), GetParam().expected);
}

// Forward slashes in the folder become backslashes, and an empty folder adds no leading separator.
// The name starts after the last slash or backslash, so doubled separators vanish, an address
// without one is the name as a whole, and a query stays part of the name, as in "f.pak?v=2".
INSTANTIATE_TEST_SUITE_P(Records, CFileRelativePath,
    ::testing::Values(SPlaceCase{"http://h/a/f.pak", "x/y", "x\\y\\f.pak"},
        SPlaceCase{"http://h/a/f.pak", "", "f.pak"},
        SPlaceCase{"http://h/a/f.pak?v=2", "", "f.pak?v=2"},
        SPlaceCase{"http://h//a\\\\f.pak", "x", "x\\f.pak"},
        SPlaceCase{"f.pak", "x\\y", "x\\y\\f.pak"}));

TEST(EventCodes, HaveTheirValues)
{
    // The numbers are written out so that an enumerator inserted or moved in the middle, which
    // would shift those after it, fails here.
    const std::vector<std::pair<EventCode, int>> codes{{ERROR_UNKNOWN, 0}, {MESSAGE_CUR_CONTENT_LIST_LOADED, 1},
        {ERROR_LOAD_CONTENT_LIST_CACHE, 2}, {ERROR_DOWNLOAD_CONTENT_LIST_CACHE, 3},
        {ERROR_DOWNLOAD_CONTENT_LIST_CACHE_NOT_FOUND, 4}, {MESSAGE_UPDATE_AVAILABLE, 5},
        {MESSAGE_UPDATE_NOT_AVAILABLE, 6}, {ERROR_DOWNLOAD_CONTENT_VERSION, 7},
        {ERROR_DOWNLOAD_CONTENT_VERSION_TIMEOUT, 8}, {ERROR_PARSE_CONTENT_VERSION, 9},
        {ERROR_DOWNLOAD_CONTENT_LIST, 10}, {ERROR_PARSE_CONTENT_LIST, 11}, {MESSAGE_DOWNLOAD_STARTED, 12},
        {MESSAGE_DOWNLOAD_COMPLETED, 13}, {ERROR_DOWNLOAD, 14}, {ERROR_NOT_ENOUGH_FREE_SPACE, 15},
        {MESSAGE_INSTALL_STARTED, 16}, {MESSAGE_INSTALL_COMPLETED, 17}, {MESSAGE_INSTALL_FILE, 18},
        {ERROR_INSTALL, 19}, {MESSAGE_UNINSTALL_STARTED, 20}, {MESSAGE_UNINSTALL_COMPLETED, 21},
        {MESSAGE_UNINSTALL_FILE, 22}, {ERROR_UNINSTALL, 23}, {MESSAGE_PROGRESS_STOPPED, 24},
        {MESSAGE_PROGRESS_RESUMED, 25}, {MESSAGE_INTERNAL_CUR_CONTENT_LIST_DOWNLOADED, 26},
        {MESSAGE_INTERNAL_NEW_CONTENT_LIST_DOWNLOADED, 27}, {MESSAGE_INTERNAL_UPDATE_DOWNLOAD_STARTED, 28},
        {MESSAGE_INTERNAL_UPDATE_DOWNLOAD_COMPLETED, 29}, {MESSAGE_INTERNAL_UPDATE_DOWNLOAD_ERROR, 30},
        {MESSAGE_INTERNAL_UPDATE_NOT_ENOUGH_FREE_SPACE, 31}, {MESSAGE_INTERNAL_UPDATE_INSTALL_STARTED, 32},
        {MESSAGE_INTERNAL_UPDATE_INSTALL_COMPLETED, 33}, {MESSAGE_INTERNAL_UPDATE_INSTALL_ERROR, 34},
        {MESSAGE_INTERNAL_INSTALL_ALL_COMPLETED, 35}};
    for (const auto& [code, value] : codes)
        EXPECT_EQ(static_cast<int>(code), value);
}

} // namespace
} // namespace downloadmgr
