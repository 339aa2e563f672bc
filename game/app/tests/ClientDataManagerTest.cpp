/*
 * Checks how IClientDataManager registers functions and calls them back. CRecordingManager drives
 * the calls: one Update() runs the queries, getters and notifications in a fixed order and stores
 * the answers in results, while the registered lambdas write to the fixture's calls. Comparing
 * both lists shows which functions ran and in what order. Functions are held in shared pointers
 * owned by each test, so releasing a pointer is how a function gets unregistered.
 */
#include "game/app/ClientDataManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace game {
namespace {

// Calls every registered function once, recording what it got back.
class CRecordingManager final : public IClientDataManager {
public:
    void Update() override
    {
        // QueryHasNewData reports through its return value whether a query ran and through hasNew
        // what it answered, so "none" and "no query" stay distinct. The condition is evaluated
        // first, so hasNew is read after the call.
        bool hasNew = false;
        results.push_back(QueryHasNewData(&hasNew) ? (hasNew ? "new" : "none") : "no query");
        Acknowledge();
        // One Value serves both getters. It is turned into text only after a getter returned true,
        // so a failed second call can't repeat the first one's data.
        Value data;
        results.push_back(GetFirstData(&data) ? data.ToString() : "no first");
        results.push_back(GetSecondData(&data) ? data.ToString() : "no second");
        NotifyPending(Value("item"));
        NotifyUpdate();
    }

    std::vector<std::string> results;
};

class ClientDataManagerTest : public testing::Test {
protected:
    // Callers name F explicitly, which converts the lambda to the manager's own function type. The
    // returned pointer is the sole owner, so the caller must keep it for as long as the function
    // should be called.
    template <typename F>
    std::shared_ptr<F> Make(F function)
    {
        return std::make_shared<F>(std::move(function));
    }

    CRecordingManager manager;
    std::vector<std::string> calls;
};

TEST_F(ClientDataManagerTest, SettersReplaceAndAddersAppend)
{
    auto query1 = Make<IClientDataManager::HasNewDataQuery>([] { return false; });
    auto query2 = Make<IClientDataManager::HasNewDataQuery>([] { return true; });
    auto ack1 = Make<IClientDataManager::AcknowledgeCall>([this] { calls.push_back("ack 1"); });
    auto ack2 = Make<IClientDataManager::AcknowledgeCall>([this] { calls.push_back("ack 2"); });
    auto first1 = Make<IClientDataManager::DataGetter>([] { return Value(1); });
    auto first2 = Make<IClientDataManager::DataGetter>([] { return Value(2); });
    auto second = Make<IClientDataManager::DataGetter>([] { return Value("second"); });
    auto pending1 = Make<IClientDataManager::PendingListener>(
        [this](const Value& item) { calls.push_back("pending 1 " + item.AsString()); });
    auto pending2 = Make<IClientDataManager::PendingListener>(
        [this](const Value& item) { calls.push_back("pending 2 " + item.AsString()); });
    auto update1 = Make<IClientDataManager::UpdateListener>([this] { calls.push_back("update 1"); });
    auto update2 = Make<IClientDataManager::UpdateListener>([this] { calls.push_back("update 2"); });

    manager.SetHasNewDataQuery(query1);
    manager.SetHasNewDataQuery(query2);
    manager.SetAcknowledgeCall(ack1);
    manager.SetAcknowledgeCall(ack2);
    manager.SetFirstDataGetter(first1);
    manager.SetFirstDataGetter(first2);
    manager.SetSecondDataGetter(second);
    manager.AddPendingListener(pending1);
    manager.AddPendingListener(pending2);
    manager.AddUpdateListener(update1);
    manager.AddUpdateListener(update2);
    manager.Update();
    // The second query answered true and the second getter gave 2, so the replaced ones left no
    // trace. ToString() puts quotes around a text Value, hence the escaped quotes.
    EXPECT_EQ(manager.results, (std::vector<std::string>{"new", "2", "\"second\""}));
    // The order is that of Update(): acknowledge, then pending listeners, then update listeners,
    // each group in the order it was added.
    EXPECT_EQ(calls, (std::vector<std::string>{"ack 2", "pending 1 item", "pending 2 item", "update 1", "update 2"}));
}

TEST_F(ClientDataManagerTest, ReleasedFunctionsAreSkippedAsIfNeverRegistered)
{
    auto query = Make<IClientDataManager::HasNewDataQuery>([] { return true; });
    auto ack = Make<IClientDataManager::AcknowledgeCall>([this] { calls.push_back("ack"); });
    auto first = Make<IClientDataManager::DataGetter>([] { return Value(1); });
    auto second = Make<IClientDataManager::DataGetter>([] { return Value(2); });
    auto pending = Make<IClientDataManager::PendingListener>([this](const Value&) { calls.push_back("pending"); });
    auto kept = Make<IClientDataManager::UpdateListener>([this] { calls.push_back("kept"); });
    auto update = Make<IClientDataManager::UpdateListener>([this] { calls.push_back("update"); });
    manager.SetHasNewDataQuery(query);
    manager.SetAcknowledgeCall(ack);
    manager.SetFirstDataGetter(first);
    manager.SetSecondDataGetter(second);
    manager.AddPendingListener(pending);
    manager.AddUpdateListener(update);
    // Registered after the listener that is about to be released, so reaching it proves that a
    // dead entry doesn't end the walk.
    manager.AddUpdateListener(kept);
    // The manager keeps none of them alive.
    EXPECT_EQ(query.use_count(), 1);
    query.reset();
    ack.reset();
    first.reset();
    second.reset();
    pending.reset();
    update.reset();
    manager.Update();
    EXPECT_EQ(manager.results, (std::vector<std::string>{"no query", "no first", "no second"}));
    EXPECT_EQ(calls, (std::vector<std::string>{"kept"}));
}

TEST_F(ClientDataManagerTest, ListenerReleasingAnotherDuringTheCallIsSafe)
{
    // Declared before the first listener because that lambda captures it by reference; it gets its
    // function afterwards.
    std::shared_ptr<IClientDataManager::UpdateListener> second;
    auto first = Make<IClientDataManager::UpdateListener>([&] {
        calls.push_back("first");
        second.reset(); // skipped from now on, in this notification too
    });
    second = Make<IClientDataManager::UpdateListener>([this] { calls.push_back("second"); });
    manager.AddUpdateListener(first);
    manager.AddUpdateListener(second);
    manager.Update();
    manager.Update();
    // Two updates give two entries from the first listener. In the second one its reset() acts on
    // an already empty pointer, which does nothing.
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "first"}));
}

TEST_F(ClientDataManagerTest, ListenerAddedDuringANotificationIsFirstCalledByTheNext)
{
    auto added = Make<IClientDataManager::UpdateListener>([this] { calls.push_back("added"); });
    auto adding = Make<IClientDataManager::UpdateListener>([&] {
        calls.push_back("adding");
        // The count is 1 in the first notification and 2 in the second, so the listener is added
        // once.
        if (manager.GetUpdateListenerCount() == 1)
            manager.AddUpdateListener(added);
    });
    manager.AddUpdateListener(adding);
    manager.Update();
    EXPECT_EQ(calls, (std::vector<std::string>{"adding"}));
    manager.Update();
    EXPECT_EQ(calls, (std::vector<std::string>{"adding", "adding", "added"}));
}

} // namespace
} // namespace game
