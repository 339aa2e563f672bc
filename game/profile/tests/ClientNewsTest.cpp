/*
 * Checks the news of the profile at three levels: the functions that read one news value, the
 * section that holds the dictionary items beside their statuses, and the manager and hook that act
 * on both. Items come from the dictionaries through WithNews, while statuses come from a profile
 * answer, given by LoadProfile or straight to ProcessResponse as command 2. What the section tells
 * the server is read back as text from the queued commands. The section tests also share the
 * global hooks, which are cleared around each of them.
 */
#include "SectionTestHost.h"

#include "ProfileLogTail.h"
#include "game/app/GameHooks.h"
#include "game/app/NewsManager.h"
#include "game/profile/ClientNews.h"
#include "game/profile/MessageReaders.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace game::profile {
namespace {

// One JSON text and the three values the readers must give for it. The name becomes part of the
// test's name, so it has to be unique and may hold only letters, digits and underscores.
struct ReaderCase {
    const char* name;
    const char* value;
    int64_t start;
    int64_t duration;
    bool showed;
};

class NewsReadersTest : public testing::TestWithParam<ReaderCase> {};

TEST_P(NewsReadersTest, ReadTheMembers)
{
    const Value value = Value::FromJson(GetParam().value);
    EXPECT_EQ(GetNewsStartTime(value), GetParam().start);
    EXPECT_EQ(GetNewsDuration(value), GetParam().duration);
    EXPECT_EQ(GetNewsShowed(value), GetParam().showed);
}

// The times keep 64 bits and their sign, and fractions are cut off, so 7.9 reads as 7. A number
// serves as the flag, but texts are not parsed: "100" gives 0 and "yes" gives false. Values that
// are not objects give the defaults instead of failing.
INSTANTIATE_TEST_SUITE_P(Values, NewsReadersTest,
    testing::Values(ReaderCase{"Members", R"({"start_time": 100, "duration": 50, "showed": true})", 100, 50, true},
        ReaderCase{"SixtyFourBit", R"({"start_time": 5000000000, "duration": -3000000000})", 5000000000,
            -3000000000, false},
        ReaderCase{"ShowedAsNumber", R"({"showed": 1})", 0, 0, true},
        ReaderCase{"NotShowed", R"({"showed": false})", 0, 0, false},
        ReaderCase{"FloatTimes", R"({"start_time": 7.9, "duration": 2.5})", 7, 2, false},
        ReaderCase{"TextsReadAsNothing", R"({"start_time": "100", "duration": "5", "showed": "yes"})", 0, 0, false},
        ReaderCase{"NotAnObject", "[100, 50, true]", 0, 0, false},
        ReaderCase{"Null", "null", 0, 0, false}),
    [](const testing::TestParamInfo<ReaderCase>& info) { return info.param.name; });


using Strings = std::vector<std::string>;

std::string Text(const NewsImageId& id)
{
    // Takes the length from the id instead of looking for a terminator, so a wrong stored length
    // would show in the comparison.
    return std::string(id.GetText(), id.GetLength());
}

class NewsSectionTest : public test::SectionTest {
protected:
    void SetUp() override
    {
        test::SectionTest::SetUp();
        GetGameHooks() = CGameHooks();
    }
    void TearDown() override
    {
        // The hooks are global and a test may leave a lambda in them that refers to its own
        // locals, so they must not last into the next test.
        GetGameHooks() = CGameHooks();
        test::SectionTest::TearDown();
    }
    // The dictionaries with these news items, read on the next frame.
    void WithNews(const std::string& news)
    {
        server.SetDictionaries(DictionariesPlus("{\"news\": " + news + "}"));
        // The reset makes the section take its items from the new dictionaries, so it has to come
        // before the frame.
        News().Reset();
        Frame();
    }
    CClientNews& News() { return *Profile().GetNewsClient(); }
};

TEST_F(NewsSectionTest, TheFirstItemOfAnIdStays)
{
    WithNews(R"([{"id": 4, "type": 1, "strings": ["a", "b"]}, {"id": 4, "type": 2}])");
    EXPECT_EQ(News().GetAllNews().Size(), 1);
    EXPECT_EQ(GetMessageType(News().GetNews(4)), 1);
    // An id without an item gives a null value.
    EXPECT_EQ(News().GetNews(5).GetType(), Value::ValueTypeNull);
}

TEST_F(NewsSectionTest, TheReadersFollowTheItemsType)
{
    // The type decides what may be read. Type 2 gives its image but no texts, and type 1 with two
    // images gives none. Items 2 and 5 are both of type 3, yet only item 5, with exactly two
    // strings and no image or action, gives a title and a description.
    WithNews(R"([{"id": 1, "type": 2, "strings": ["t", "d"], "images": ["pic"]},
                 {"id": 2, "type": 3, "strings": ["t", "d", "x"], "images": ["pic"], "action": 4},
                 {"id": 3, "type": 1, "strings": ["t", "d"], "images": ["a", "b"]},
                 {"id": 5, "type": 3, "strings": ["t", "d"], "duration": 9, "start_time": 7, "status": true}])");
    const Value two = News().GetNews(1);
    EXPECT_EQ(Text(GetNewsImage(two)), "pic");
    EXPECT_EQ(GetNewsTitle(two), "");
    EXPECT_EQ(GetNewsDescription(two), "");
    EXPECT_FALSE(HasNewsButton(two));
    const Value three = News().GetNews(2);
    EXPECT_EQ(GetNewsTitle(three), "");
    EXPECT_EQ(GetNewsDescription(three), "");
    EXPECT_TRUE(HasNewsButton(three));
    EXPECT_EQ(GetNewsAction(three), 4);
    EXPECT_EQ(Text(GetNewsImage(News().GetNews(3))), "");
    const Value full = News().GetNews(5);
    EXPECT_EQ(GetNewsTitle(full), "t");
    EXPECT_EQ(GetNewsDescription(full), "d");
    // The stored item is filled out: action 0 and an empty images array appear although the
    // dictionary left them out.
    EXPECT_EQ(full.ToString(), R"({"action":0,"duration":9,"id":5,"images":[],"start_time":7,"status":true,)"
                               R"("strings":["t","d"],"type":3})");
}

TEST_F(NewsSectionTest, AnImageIdTooLongForItsKeyIsRefused)
{
    const test::CProfileLogTail tail;
    // 247 bytes are kept whole. The 300 bytes are not cut to fit but dropped, and the item itself
    // stays with an empty image id.
    const std::string kept(247, 'k');
    const std::string refused(300, 'r');
    WithNews(R"([{"id": 1, "type": 1, "images": [")" + refused + R"("]}, {"id": 2, "type": 1, "images": [")" + kept
             + R"("]}])");
    EXPECT_EQ(Text(GetNewsImage(News().GetNews(1))), "");
    EXPECT_EQ(Text(GetNewsImage(News().GetNews(2))), kept);
    EXPECT_TRUE(tail.Contains("CClientNews: news 1 image id of 300 bytes refused"));
}

TEST_F(NewsSectionTest, MarkShownTellsTheServerOfKnownItemsOnly)
{
    LoadProfile();
    // Queued returns what was added since its last call, so this bare call drops whatever loading
    // has queued.
    Queued();
    WithNews(R"([{"id": 9, "type": 1}, {"id": 3, "type": 1}])");
    News().ProcessResponse(2, Value(), Value::FromJson(R"({"news": [{"id": 3, "showed": false}, {"id": 3}]})"));
    // Clears the mark left by the answer, so that the change seen below comes from MarkShown
    // alone.
    News().ClearChanges();
    News().MarkShown(9);
    EXPECT_EQ(Queued(), Strings{"152 {\"id\":9}"});
    EXPECT_TRUE(News().HasChanges());
    // Item 9 has no status. Marking it still sends the command and counts as a change, but creates
    // no status.
    EXPECT_EQ(News().GetNewsStatus(9).GetType(), Value::ValueTypeNull);
    News().MarkShown(3);
    EXPECT_EQ(Queued(), Strings{"152 {\"id\":3}"});
    EXPECT_EQ(News().GetNewsStatus(3).ToString(), R"({"id":3,"showed":true})");
    News().ClearChanges();
    // 77 is not among the items, so nothing is queued or changed.
    News().MarkShown(77);
    EXPECT_TRUE(Queued().empty());
    EXPECT_FALSE(News().HasChanges());
}

TEST_F(NewsSectionTest, TheManagerReadsBothArraysAfterEachProfileAnswer)
{
    WithNews(R"([{"id": 4, "type": 1, "start_time": 1000, "duration": 5000}])");
    LoadProfile(R"({"news": [{"id": 4, "showed": false}]})");
    CNewsManager& manager = *app->GetNewsManager();
    // Update takes in the pending changes and clears the flag, which is how the test sees that the
    // manager has read them.
    manager.Update();
    EXPECT_FALSE(News().HasChanges());
    Value active;
    manager.GetActiveNews(active);
    EXPECT_EQ(active.ToString(), R"([{"id":4}])");
    // The second answer replaces the status of item 4 and does not add another beside it.
    News().ProcessResponse(2, Value(), Value::FromJson(R"({"news": [{"id": 4, "showed": true}]})"));
    EXPECT_TRUE(News().HasChanges());
    EXPECT_EQ(News().GetAllStatuses().ToString(), R"([{"id":4,"showed":true}])");
    manager.Update();
    EXPECT_FALSE(News().HasChanges());
}

TEST_F(NewsSectionTest, TheHookMarksEveryShowableItemThroughTheSection)
{
    RegisterNewsHook(GetGameHooks());
    // Items 4 and 5 differ from item 6 only in their start, 1000 against 9000, and only those two
    // are marked below.
    WithNews(R"([{"id": 4, "type": 1, "start_time": 1000, "duration": 5000},
                 {"id": 5, "type": 1, "start_time": 1000, "duration": 5000},
                 {"id": 6, "type": 1, "start_time": 9000, "duration": 5000}])");
    LoadProfile(R"({"news": [{"id": 4}, {"id": 5}, {"id": 6}]})");
    Queued();
    app->GetNewsManager()->Update();
    app->GetNewsManager()->MarkShowableNewsShown();
    EXPECT_EQ(Queued(), (Strings{"152 {\"id\":4}", "152 {\"id\":5}"}));

    // A hook already set stays.
    bool called = false;
    GetGameHooks().markNewsShown = [&called](CClientNews&, int32_t) { called = true; };
    RegisterNewsHook(GetGameHooks());
    GetGameHooks().markNewsShown(News(), 4);
    EXPECT_TRUE(called);
}

} // namespace
} // namespace game::profile
