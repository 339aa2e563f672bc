/*
 * Exercises the reader that collects image ids from an Alphamasks document: which res elements
 * count, in what order they are kept, how sorting changes that order, and what other or damaged
 * input yields. LoadText feeds in a string as a data block, and Texts turns the resulting keys
 * into strings for comparison.
 */
#include "engine/res/XmlAlphamasks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using zj::res::CAssetKey;
using zj::res::CXmlAlphamasks;

std::vector<std::string> Texts(const std::vector<CAssetKey>& ids)
{
    std::vector<std::string> texts;
    for (const CAssetKey& id : ids)
        texts.emplace_back(zj::res::KeyText(id));
    return texts;
}

// The block points straight at the string's bytes and is marked as not owned, so the text must
// stay alive for the whole call.
zj::core::Result LoadText(CXmlAlphamasks& masks, const std::string& text)
{
    return masks.Load({reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()),
                       zj::fs::kBlockNotOwned});
}

TEST(XmlAlphamasks, ReadsTheIdAndEveryResChildInOrderThenSortsThem)
{
    CXmlAlphamasks masks;
    ASSERT_EQ(LoadText(masks, "<?xml version=\"1.0\"?><Alphamasks id=\"masks\"><res id=\"tree\"/><other id=\"no\"/>"
                              "<group><res id=\"nested\"/></group><res/><res id=\"bush\" extra=\"1\"></res>"
                              "<res id=\"tree\"/></Alphamasks>"),
              zj::core::kResultOk);
    EXPECT_EQ(zj::res::KeyText(masks.GetId()), "masks");
    // Only direct res children count, so the one inside group is left out; a res without an id
    // gives an empty entry, and the repeated tree is kept.
    EXPECT_EQ(Texts(masks.GetImageIds()), (std::vector<std::string>{"tree", "", "bush", "tree"}));
    masks.SortImageIds();
    EXPECT_EQ(Texts(masks.GetImageIds()), (std::vector<std::string>{"", "bush", "tree", "tree"}));
}

TEST(XmlAlphamasks, OtherDocumentsGiveNoImagesAndBrokenOnesFail)
{
    CXmlAlphamasks other;
    // A well-formed document with a different root is no error; it loads and leaves the list
    // empty.
    EXPECT_EQ(LoadText(other, "<?xml version=\"1.0\"?><Masks><res id=\"tree\"/></Masks>"), zj::core::kResultOk);
    EXPECT_TRUE(other.GetImageIds().empty());
    CXmlAlphamasks broken;
    // The first res is complete, yet the cut-off second one makes the whole load fail.
    EXPECT_EQ(LoadText(broken, "<Alphamasks><res id=\"tree\"/><res"), zj::core::kErrorInvalidData);
    CXmlAlphamasks empty;
    EXPECT_EQ(empty.Load({}), zj::core::kErrorInvalidData);
}

} // namespace
