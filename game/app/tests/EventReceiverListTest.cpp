/*
 * Checks what an event receiver list does when its receivers change it in the middle of a walk.
 * The parameterised fixture runs the same six cases through Transmit and through UpdateAll, so
 * both walks must keep the same rules. Receivers write their calls to one shared log, which a test
 * compares with the calls it expects. Two plain tests add what concerns Transmit alone: nesting
 * and the event's id.
 */
#include "game/app/EventReceiverList.h"

#include "game/app/Events.h"
#include "game/app/api/Event.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace game {
namespace {

// A receiver that logs its calls and then runs what the test gives it.
class CScriptedReceiver : public api::IEvent {
public:
    CScriptedReceiver(std::string name, std::vector<std::string>& log) : m_name(std::move(name)), m_log(log) {}
    void Update() override { Run("update"); }
    // ToString gives the JSON form, so a text id keeps its quotes: id "e" is logged as a "e", id 7
    // as a 7.
    void ReceiveEvent(const Value& event) override { Run(event["id"].ToString()); }
    std::function<void()> action;

private:
    void Run(const std::string& what)
    {
        // The call is logged first and nothing follows the action, because the action may destroy
        // this receiver together with m_name and the function being run.
        m_log.push_back(m_name + " " + what);
        if (action)
            action();
    }
    std::string m_name;
    std::vector<std::string>& m_log;
};

enum class Walk { Transmit, Update };

class ReceiverWalkTest : public testing::TestWithParam<Walk> {
protected:
    void RunWalk()
    {
        if (GetParam() == Walk::Transmit)
            list.Transmit(MakeEvent("e"));
        else
            list.UpdateAll();
    }
    std::string Call(const char* name) const
    {
        return std::string(name) + (GetParam() == Walk::Transmit ? " \"e\"" : " update");
    }
    std::unique_ptr<CScriptedReceiver> Make(const char* name)
    {
        auto receiver = std::make_unique<CScriptedReceiver>(name, log);
        // The list gets a raw pointer; the unique_ptr handed to the test is what keeps the
        // receiver alive.
        list.Add(receiver.get());
        return receiver;
    }

    CEventReceiverList list;
    std::vector<std::string> log;
};

TEST_P(ReceiverWalkTest, ReceiverRemovingItself)
{
    auto a = Make("a");
    auto b = Make("b");
    a->action = [&] { list.Remove(a.get()); };
    RunWalk();
    RunWalk();
    EXPECT_EQ((std::vector<std::string>{Call("a"), Call("b"), Call("b")}), log);
    EXPECT_EQ(1, list.Size());
}

TEST_P(ReceiverWalkTest, ReceiverRemovingTheNextOne)
{
    auto a = Make("a");
    auto b = Make("b");
    auto c = Make("c");
    // b loses its turn because it is removed before the walk gets there, and c must not be skipped
    // when the entries behind a shift.
    a->action = [&] { list.Remove(b.get()); };
    RunWalk();
    EXPECT_EQ((std::vector<std::string>{Call("a"), Call("c")}), log);
    EXPECT_FALSE(list.Contains(b.get()));
}

TEST_P(ReceiverWalkTest, ReceiverDestroyingItself)
{
    auto a = Make("a");
    auto b = Make("b");
    a->action = [&] {
        // Removal comes before the destruction so that the list holds no dead pointer. The reset
        // also destroys this lambda, so it has to be the last statement.
        list.Remove(a.get());
        a.reset();
    };
    RunWalk();
    RunWalk();
    EXPECT_EQ((std::vector<std::string>{Call("a"), Call("b"), Call("b")}), log);
}

TEST_P(ReceiverWalkTest, ReceiverAddedDuringTheWalkIsReached)
{
    auto a = Make("a");
    std::unique_ptr<CScriptedReceiver> added;
    a->action = [&] {
        // Without this check a would add another receiver in the second walk of a longer test and
        // overwrite the one still listed.
        if (!added)
            added = Make("added");
    };
    RunWalk();
    EXPECT_EQ((std::vector<std::string>{Call("a"), Call("added")}), log);
}

TEST_P(ReceiverWalkTest, RemovedAndAddedAgainDuringTheWalkIsListedOnce)
{
    auto a = Make("a");
    auto b = Make("b");
    bool done = false;
    a->action = [&] {
        if (!done) {
            list.Remove(b.get());
            list.Add(b.get());
        }
        done = true;
    };
    RunWalk();
    // Two entries, not three: the old place of b must not survive beside the new one. Whether b is
    // called in the first walk is left open, which is why the log is cleared before the second.
    EXPECT_EQ(2, list.Size());
    log.clear();
    RunWalk();
    EXPECT_EQ((std::vector<std::string>{Call("a"), Call("b")}), log);
}

TEST_P(ReceiverWalkTest, ClearDuringTheWalkStopsIt)
{
    auto a = Make("a");
    auto b = Make("b");
    a->action = [&] { list.Clear(); };
    RunWalk();
    EXPECT_EQ((std::vector<std::string>{Call("a")}), log);
    EXPECT_EQ(0, list.Size());
}

INSTANTIATE_TEST_SUITE_P(BothWalks, ReceiverWalkTest, testing::Values(Walk::Transmit, Walk::Update));

TEST(ReceiverListTest, NestedTransmitFromAReceiver)
{
    CEventReceiverList list;
    std::vector<std::string> log;
    CScriptedReceiver a("a", log);
    CScriptedReceiver b("b", log);
    list.Add(&a);
    list.Add(&b);
    bool nested = false;
    a.action = [&] {
        if (nested)
            return;
        // Set before the inner Transmit, since that one calls a again and would otherwise recurse
        // without end. The inner walk reaches a alone, and the outer one, resumed after it, must
        // not call the removed b either.
        nested = true;
        list.Remove(&b);
        list.Transmit(MakeEvent("inner"));
    };
    list.Transmit(MakeEvent("outer"));
    EXPECT_EQ((std::vector<std::string>{"a \"outer\"", "a \"inner\""}), log);
    EXPECT_EQ(1, list.Size());
}

TEST(ReceiverListTest, TransmitNeedsAnIdOfAnyType)
{
    CEventReceiverList list;
    std::vector<std::string> log;
    CScriptedReceiver a("a", log);
    list.Add(&a);
    // The object without an id and the array are dropped; the number 7 is accepted, so the list
    // asks for an id but not for a text one.
    list.Transmit(Value::FromJson(R"({"name":"x"})"));
    list.Transmit(Value::FromJson("[1]"));
    list.Transmit(Value::FromJson(R"({"id":7})"));
    EXPECT_EQ((std::vector<std::string>{"a 7"}), log);
}

} // namespace
} // namespace game
