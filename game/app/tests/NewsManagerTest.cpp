/*
 * Checks how the news manager turns items with time windows and their states into an active list,
 * an unshown count and listener calls. Deliver places two JSON values behind the data getters,
 * raises the new-data flag and runs one update, during which the manager fetches both and clears
 * the flag through the acknowledge call. The active list changes only with such a delivery, while
 * showability is judged against the server clock at the moment of asking.
 */
#include "game/app/NewsManager.h"

#include "game/app/GameHooks.h"
#include "game/app/QuestsManager.h"
#include "game/profile/ClientNews.h"
#include "game/profile/tests/SectionTestHost.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace game {
namespace {

using Strings = std::vector<std::string>;

// The news manager of the game test host, fed by test functions registered through the
// four setters, on the recording server's clock; the news section's "mark shown" is a
// recording hook.
class NewsManagerTest : public test::SectionTest {
protected:
    void SetUp() override
    {
        SectionTest::SetUp();
        GetGameHooks() = CGameHooks();
        // The hook captures this fixture, so TearDown must reset the hooks before the fixture is
        // destroyed.
        GetGameHooks().markNewsShown = [this](profile::CClientNews& news, int32_t newsId) {
            EXPECT_EQ(&news, Profile().GetNewsClient());
            marked.push_back(newsId);
        };
        News().SetHasNewDataQuery(m_query);
        News().SetAcknowledgeCall(m_acknowledge);
        News().SetFirstDataGetter(m_items);
        News().SetSecondDataGetter(m_states);
    }
    void TearDown() override
    {
        GetGameHooks() = CGameHooks();
        SectionTest::TearDown();
    }

    // Needs a live application, which the base fixture provides.
    CNewsManager& News() { return *app->GetNewsManager(); }
    // One update with these items and states as new data.
    void Deliver(const std::string& items, const std::string& states)
    {
        m_itemsValue = Value::FromJson(items);
        m_statesValue = Value::FromJson(states);
        m_hasNew = true;
        News().Update();
        EXPECT_FALSE(m_hasNew); // acknowledged
    }
    std::string Active()
    {
        Value active;
        News().GetActiveNews(active);
        return active.ToString();
    }
    Strings CountEvents() const { return log->Named("update_news_count"); }
    // From now on every pending notification is recorded.
    void ListenPending() { News().AddPendingListener(m_pendingListener); }

    std::vector<int32_t> marked;
    Strings pending;
    std::vector<Value::Type> pendingTypes;

private:
    bool m_hasNew = false;
    Value m_itemsValue;
    Value m_statesValue;
    // These functions capture the fixture and read its members when called, so Deliver only has to
    // change the values and never registers anything again.
    std::shared_ptr<IClientDataManager::HasNewDataQuery> m_query =
        std::make_shared<IClientDataManager::HasNewDataQuery>([this] { return m_hasNew; });
    std::shared_ptr<IClientDataManager::AcknowledgeCall> m_acknowledge =
        std::make_shared<IClientDataManager::AcknowledgeCall>([this] { m_hasNew = false; });
    std::shared_ptr<IClientDataManager::DataGetter> m_items =
        std::make_shared<IClientDataManager::DataGetter>([this] { return m_itemsValue; });
    std::shared_ptr<IClientDataManager::DataGetter> m_states =
        std::make_shared<IClientDataManager::DataGetter>([this] { return m_statesValue; });
    // The type is recorded besides the text, so that the check for a null Value does not rest on
    // its printed form.
    std::shared_ptr<IClientDataManager::PendingListener> m_pendingListener =
        std::make_shared<IClientDataManager::PendingListener>([this](const Value& item) {
            pending.push_back(item.ToString());
            pendingTypes.push_back(item.GetType());
        });
};

// Start and duration are inserted as raw text, so 64-bit extremes reach the JSON parser exactly as
// written.
std::string Item(int32_t id, const std::string& start, const std::string& duration)
{
    return R"({"id": )" + std::to_string(id) + R"(, "start_time": )" + start + R"(, "duration": )" + duration + "}";
}

std::string State(int32_t id, bool showed)
{
    return R"({"id": )" + std::to_string(id) + R"(, "showed": )" + (showed ? "true" : "false") + "}";
}

struct WindowCase {
    const char* name;
    const char* start;
    const char* duration;
    int state; // -1 none, else the "showed" flag
    int64_t now;
    bool active;
    bool showable;
};

class NewsWindowTest : public NewsManagerTest, public testing::WithParamInterface<WindowCase> {};

TEST_P(NewsWindowTest, ActiveAndShowable)
{
    const WindowCase& c = GetParam();
    server.SetServerTime(c.now);
    // A state of -1 delivers an empty state list, which differs from a state whose flag is false.
    Deliver("[" + Item(1, c.start, c.duration) + "]", c.state < 0 ? "[]" : "[" + State(1, c.state != 0) + "]");
    EXPECT_EQ(News().GetActiveNewsCount(), c.active ? 1 : 0);
    EXPECT_EQ(Active(), c.active ? R"([{"id":1}])" : "[]");
    EXPECT_EQ(News().IsNewsShowable(1), c.showable);
}

// An item is active if it has a state, has started, and has not ended or has duration 0; the end
// itself still counts, as 100 + 50 = 150 shows. To be showable it must also be unseen and end
// strictly after now, which rules out duration 0. The huge durations must not wrap around: 100
// plus the largest value would turn negative and look ended, and -100 minus it would turn positive
// and look running.
INSTANTIATE_TEST_SUITE_P(Windows, NewsWindowTest,
    testing::Values(WindowCase{"Running", "100", "100", 0, 150, true, true},
        WindowCase{"EndIsNow", "100", "50", 0, 150, true, false},
        WindowCase{"StartIsNow", "150", "10", 0, 150, true, true},
        WindowCase{"StartAndDurationZero", "0", "0", 0, 150, true, false},
        WindowCase{"StartZero", "0", "200", 0, 150, true, true},
        WindowCase{"DurationZeroIsOpenEnded", "100", "0", 0, 150, true, false},
        WindowCase{"Seen", "100", "100", 1, 150, true, false},
        WindowCase{"NotStarted", "200", "10", 0, 150, false, false},
        WindowCase{"Ended", "100", "10", 0, 150, false, false},
        WindowCase{"NoState", "100", "100", -1, 150, false, false},
        WindowCase{"HugeDuration", "100", "9223372036854775807", 0, 150, true, true},
        WindowCase{"HugeNegativeDuration", "-100", "-9223372036854775807", 0, 150, false, false},
        WindowCase{"SixtyFourBitTimes", "5000000000", "100", 0, 5000000050, true, true}),
    [](const testing::TestParamInfo<WindowCase>& info) { return info.param.name; });

TEST_F(NewsManagerTest, ActiveNewsFollowTheItemOrderAndNeedAState)
{
    server.SetServerTime(150);
    // Item 2 has no state and drops out. The result keeps the item order, 5 before 9, although the
    // states come the other way round, and the seen item 5 stays active.
    Deliver("[" + Item(5, "100", "100") + ", " + Item(2, "100", "100") + ", " + Item(9, "100", "100") + "]",
        "[" + State(9, false) + ", " + State(5, true) + "]");
    EXPECT_EQ(Active(), R"([{"id":5},{"id":9}])");
    // Items that are not a list count as no items, and in the next delivery a single state object
    // counts as no states.
    Deliver("7", "[" + State(5, false) + "]");
    EXPECT_EQ(Active(), "[]");
    Deliver("[" + Item(5, "100", "100") + "]", R"({"id": 5})");
    EXPECT_EQ(Active(), "[]");
}

TEST_F(NewsManagerTest, TheUnshownCountIsAnnouncedWhenItChanges)
{
    server.SetServerTime(150);
    const std::string items =
        "[" + Item(1, "100", "100") + ", " + Item(2, "0", "0") + ", " + Item(3, "100", "10") + "]";
    // Item 3 has ended: it does not count.
    Deliver(items, "[" + State(1, false) + ", " + State(2, false) + ", " + State(3, false) + "]");
    // Item 2 counts although its duration of 0 keeps it from being showable: the count follows
    // active unseen items.
    EXPECT_EQ(News().GetUnshownCount(), 2);
    EXPECT_EQ(CountEvents(), Strings{R"({"id":"update_news_count","unshown_count":2})"});
    // The same data gives 2 again, and an unchanged count sends no event.
    Deliver(items, "[" + State(1, false) + ", " + State(2, false) + ", " + State(3, false) + "]");
    EXPECT_EQ(CountEvents().size(), 1u);
    // Item 1 is now seen and item 3 has no state, so only item 2 is left.
    Deliver(items, "[" + State(1, true) + ", " + State(2, false) + "]");
    EXPECT_EQ(News().GetUnshownCount(), 1);
    EXPECT_EQ(CountEvents().back(), R"({"id":"update_news_count","unshown_count":1})");
    // Updates without new data count nothing again.
    News().Update();
    EXPECT_EQ(CountEvents().size(), 2u);
}

TEST_F(NewsManagerTest, NothingToCountAnnouncesNothing)
{
    Deliver("[]", "[]");
    EXPECT_EQ(News().GetUnshownCount(), 0);
    // The count starts at 0, so a first result of 0 is no change.
    EXPECT_EQ(CountEvents(), Strings{});
}

TEST_F(NewsManagerTest, AnItemThatEndsBetweenDeliveriesStaysActiveUntilTheNextRebuild)
{
    ListenPending();
    server.SetServerTime(150);
    const std::string items = "[" + Item(1, "100", "100") + "]";
    Deliver(items, "[" + State(1, false) + "]");
    EXPECT_EQ(pending, Strings{"null"});
    // The item ended at 200. Without new data the list is not rebuilt, so it still holds the item,
    // but showability asks the clock and the pending listener is not called again.
    server.SetServerTime(250);
    News().Update();
    EXPECT_EQ(News().GetActiveNewsCount(), 1);
    EXPECT_FALSE(News().IsNewsShowable(1));
    EXPECT_EQ(pending.size(), 1u);
    Deliver(items, "[" + State(1, false) + "]");
    EXPECT_EQ(News().GetActiveNewsCount(), 0);
}

TEST_F(NewsManagerTest, PendingListenersHearEveryUpdateWhileSomethingIsShowable)
{
    ListenPending();
    server.SetServerTime(150);
    // Item 1 ended at 110, so item 2 alone keeps the notifications coming.
    Deliver("[" + Item(1, "100", "10") + ", " + Item(2, "100", "100") + "]",
        "[" + State(1, false) + ", " + State(2, false) + "]");
    News().Update();
    News().Update();
    // Once per update, with a null Value, however many items are showable.
    EXPECT_EQ(pending, (Strings{"null", "null", "null"}));
    EXPECT_EQ(pendingTypes, (std::vector<Value::Type>(3, Value::ValueTypeNull)));
    // Once item 2 is seen nothing is showable, so neither this update nor the next one notifies.
    Deliver("[" + Item(2, "100", "100") + "]", "[" + State(2, true) + "]");
    News().Update();
    EXPECT_EQ(pending.size(), 3u);
}

TEST_F(NewsManagerTest, UpdateListenersRunOnlyOnNewDataAndReleasedOnesAreDropped)
{
    int updates = 0;
    auto listener = std::make_shared<IClientDataManager::UpdateListener>([&] { ++updates; });
    // Adds 100 rather than 1, so a call to the released listener would stand out in the total.
    auto gone = std::make_shared<IClientDataManager::UpdateListener>([&] { updates += 100; });
    News().AddUpdateListener(listener);
    News().AddUpdateListener(gone);
    // The manager does not keep a listener alive: giving up the last owner here is enough to end
    // it.
    gone.reset();
    News().Update();
    EXPECT_EQ(updates, 0);
    // The released entry is dropped by an update that has no new data and calls no listener.
    EXPECT_EQ(News().GetUpdateListenerCount(), 1u);
    Deliver("[]", "[]");
    EXPECT_EQ(updates, 1);
}

TEST_F(NewsManagerTest, MarkShowableNewsShownMarksOnlyShowableItems)
{
    server.SetServerTime(150);
    // 1 showable, 2 seen, 3 ends now, 4 without a window, 5 not active, 6 showable.
    Deliver("[" + Item(1, "100", "100") + ", " + Item(2, "100", "100") + ", " + Item(3, "100", "50") + ", " +
                Item(4, "0", "0") + ", " + Item(5, "200", "100") + ", " + Item(6, "150", "1") + "]",
        "[" + State(1, false) + ", " + State(2, true) + ", " + State(3, false) + ", " + State(4, false) + ", " +
            State(5, false) + ", " + State(6, false) + "]");
    News().MarkShowableNewsShown();
    // Item 3 ends at 100 + 50 = 150, which is now, and is left out; item 6 ends at 151 and is just
    // in time. The ids come in item order.
    EXPECT_EQ(marked, (std::vector<int32_t>{1, 6}));
    // Without a hook the call does nothing, even though items are still showable.
    GetGameHooks().markNewsShown = nullptr;
    News().MarkShowableNewsShown();
    EXPECT_EQ(marked.size(), 2u);
}

TEST_F(NewsManagerTest, WithoutTheServerPluginNothingIsShowableAndTheListStays)
{
    ListenPending();
    server.SetServerTime(150);
    Deliver("[" + Item(1, "100", "100") + "]", "[" + State(1, false) + "]");
    ASSERT_TRUE(News().IsNewsShowable(1));
    // The first delivery has already notified once, so the record is emptied to see only what
    // follows.
    pending.clear();
    app->server = nullptr;
    EXPECT_FALSE(News().IsNewsShowable(1));
    // The new data is acknowledged all the same, but with no server clock the list is not rebuilt
    // and keeps item 1.
    Deliver("[]", "[]");
    EXPECT_EQ(Active(), R"([{"id":1}])");
    EXPECT_EQ(pending, Strings{});
    News().MarkShowableNewsShown();
    EXPECT_EQ(marked, std::vector<int32_t>{});
}

// Derives from the plain test class, so that no fixture creates an application; both managers must
// pass the same test.
template <typename Manager>
class DataManagerWithoutApplication : public testing::Test {};

using DataManagers = testing::Types<CQuestsManager, CNewsManager>;
TYPED_TEST_SUITE(DataManagerWithoutApplication, DataManagers);

TYPED_TEST(DataManagerWithoutApplication, UpdateDoesNothing)
{
    ASSERT_EQ(CGameApplication::GetInstance(), nullptr);
    TypeParam manager;
    int asked = 0;
    // Claims new data at every call, so a count of 0 proves that Update returned before it even
    // asked.
    auto query = std::make_shared<IClientDataManager::HasNewDataQuery>([&] {
        ++asked;
        return true;
    });
    manager.SetHasNewDataQuery(query);
    manager.Update();
    EXPECT_EQ(asked, 0);
}

} // namespace
} // namespace game
