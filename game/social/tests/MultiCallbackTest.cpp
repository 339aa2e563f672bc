/*
 * Counts named events against a shared wait list and checks when the final function runs and which
 * event it receives. The recorder notes the hook's event names and the final's results, so the
 * tests can see both paths. Events are matched to wait items by their "id".
 */
#include "game/social/MultiCallback.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace game::helpers {
namespace {

using Wait = std::list<CMultiCallback::WaitItem>;

Value Event(const std::string& name, bool success, int32_t code)
{
    Value event(Value::ValueTypeObject);
    event["id"] = name;
    event["success"] = success;
    event["code"] = code;
    return event;
}

// The lambdas capture this, so a recorder has to outlive the callbacks it makes and stay where it
// is.
struct Recorder {
    std::vector<std::string> hooks;
    std::vector<std::string> finals;
    CMultiCallback Make(Wait wait)
    {
        return CMultiCallback(std::make_shared<Wait>(std::move(wait)), nullptr,
            [this](const Value& event) { hooks.push_back(event["id"].AsString()); },
            [this](const Value& result) { finals.push_back(result.ToString()); });
    }
};

TEST(MultiCallbackTest, TheFinalGetsTheFirstSuccessAfterTheLastExpectedEvent)
{
    Recorder recorder;
    CMultiCallback callback = recorder.Make({{"x", 3}});
    // The codes tell the events apart: the final must get code 7, neither the earlier failure 2
    // nor the closing success 9.
    const Value events[] = {Event("x", false, 2), Event("x", true, 7), Event("x", true, 9)};
    callback(events[0]);
    callback(events[1]);
    EXPECT_TRUE(recorder.finals.empty());
    callback(events[2]);
    EXPECT_EQ(recorder.hooks.size(), 3u);
    EXPECT_EQ(recorder.finals, std::vector<std::string>{events[1].ToString()});
}

TEST(MultiCallbackTest, ItemsExpectingNothingAreDroppedAtConstruction)
{
    Recorder recorder;
    const auto wait = std::make_shared<Wait>(Wait{{"x", 1}, {"y", 0}});
    CMultiCallback callback(wait, nullptr, nullptr, [&](const Value&) { recorder.finals.push_back("final"); });
    // The drop shows in the caller's own list because it is shared. With y left waiting, one x
    // event could not bring the final.
    ASSERT_EQ(wait->size(), 1u);
    callback(Event("x", true, 0));
    EXPECT_EQ(recorder.finals.size(), 1u);
}

TEST(MultiCallbackTest, CopiesShareTheWaitListAndTheLastCallsTheFinal)
{
    std::vector<std::string> finals;
    const auto wait = std::make_shared<Wait>(Wait{{"x", 2}});
    CMultiCallback first(wait, nullptr, nullptr, [&](const Value& r) { finals.push_back("first " + r.ToString()); });
    CMultiCallback second(wait, nullptr, nullptr, [&](const Value& r) { finals.push_back("second " + r.ToString()); });
    CMultiCallback copy = second;
    first(Event("x", true, 1));
    EXPECT_TRUE(finals.empty());
    // The count of 2 is used up by one event through each callback. The success went to first, so
    // the copy of second ends with its own failed event.
    copy(Event("x", false, 2));
    EXPECT_EQ(finals, std::vector<std::string>{"second " + Event("x", false, 2).ToString()})
        << "each copy keeps its own result";
}

TEST(MultiCallbackTest, AnEventOfAnotherNameOnlyReachesTheHook)
{
    Recorder recorder;
    CMultiCallback callback = recorder.Make({{"x", 1}});
    callback(Event("z", true, 0));
    EXPECT_EQ(recorder.hooks, std::vector<std::string>{"z"});
    EXPECT_TRUE(recorder.finals.empty());
}

} // namespace
} // namespace game::helpers
