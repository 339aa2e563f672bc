/*
 * Checks the redeeming of promo codes, where ApplyPromoCode both sends a new code and reports the
 * state of one already sent. Most tests go through Redeem, which sends a code, answers the request
 * in the server double and runs a frame so that the answer reaches the section. A second
 * ApplyPromoCode then shows the remembered outcome, and the diamond count shows the grant. The
 * last test looks at the protocol instead, and at which error answers it passes on to its
 * sections.
 */
#include "SectionTestHost.h"
#include "game/profile/ClientPromocode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace game {
namespace {

using profile::CClientPromocode;
using Strings = std::vector<std::string>;

class ClientPromocodeTest : public test::SectionTest {
protected:
    void SetUp() override
    {
        SectionTest::SetUp();
        LoadProfile();
        // Drops the events logged while loading, so that a test counts only those its own code
        // causes.
        log->events.clear();
    }
    CClientPromocode& Promo() { return *Profile().GetPromocodeClient(); }
    // The data of every command 15 sent since the mark.
    Strings SentCodes(size_t from)
    {
        // The mark is an earlier GetSentCount, used as an index into the sent list. Filtering by
        // command keeps other traffic out of the comparison.
        Strings codes;
        for (size_t index = from; index < server.GetSentCount(); ++index) {
            if (server.GetSent(index).data["cmd"].AsInt() == CClientPromocode::kPromoCodeCommand)
                codes.push_back(server.GetSent(index).data["data"].ToString());
        }
        return codes;
    }
    // Sends the code and answers its request with answer.
    void Redeem(const std::u16string& code, const std::string& answer)
    {
        // The code must not have a remembered outcome, or the state would not be waiting. A failed
        // ASSERT leaves only this helper, and the calling test goes on.
        ASSERT_EQ(Promo().ApplyPromoCode(code), CClientPromocode::kWaiting);
        // Answers the latest request, so nothing else may be sent between the code and this line.
        ASSERT_TRUE(server.Answer(server.GetSentCount() - 1, Value::FromJson(answer)));
        Frame();
    }
};

TEST_F(ClientPromocodeTest, EmptyCodeIsRefusedWithoutASend)
{
    const size_t mark = server.GetSentCount();
    EXPECT_EQ(Promo().ApplyPromoCode(u""), CClientPromocode::kRefused);
    EXPECT_EQ(Promo().GetPromoReward(u""), 0);
    EXPECT_EQ(SentCodes(mark), Strings{});
}

TEST_F(ClientPromocodeTest, ANewCodeIsSentOnceWhileItWaits)
{
    const size_t mark = server.GetSentCount();
    EXPECT_EQ(Promo().ApplyPromoCode(u"spring"), CClientPromocode::kWaiting);
    EXPECT_EQ(Promo().ApplyPromoCode(u"spring"), CClientPromocode::kWaiting);
    // The second call finds the code waiting and adds no request. The user id is put in by the
    // section.
    EXPECT_EQ(SentCodes(mark), Strings{R"({"code":"spring","user_id":8})"});
}

TEST_F(ClientPromocodeTest, TheFirstRewardWithAnAmountIsGrantedOnce)
{
    const int before = Block().diamonds;
    // The array is walked to the first entry with an amount: 5 is no object, {"type": 1} has no
    // amount, 30 is taken and 50 is ignored. The count rises by 30, not 80.
    Redeem(u"spring", R"({"success": true, "reward": [5, {"type": 1}, {"amount": 30}, {"amount": 50}]})");
    EXPECT_EQ(Block().diamonds, before + 30);
    EXPECT_EQ(log->Named("change_diamonds_count").size(), 1u);
    const size_t mark = server.GetSentCount();
    // From here on the outcome comes from memory: the state and reward can be read again without a
    // request or a second grant.
    EXPECT_EQ(Promo().ApplyPromoCode(u"spring"), CClientPromocode::kAccepted);
    EXPECT_EQ(Promo().GetPromoReward(u"spring"), 30);
    EXPECT_EQ(Promo().ApplyPromoCode(u"spring"), CClientPromocode::kAccepted);
    EXPECT_EQ(SentCodes(mark), Strings{});
    EXPECT_EQ(Block().diamonds, before + 30);
}

TEST_F(ClientPromocodeTest, RefusedOrRewardlessAnswersGrantNothing)
{
    struct Case {
        std::u16string code;
        const char* answer;
        int state;
    };
    // A missing "success" counts as a refusal even with a reward beside it. An accepted code may
    // still grant nothing, as when the reward is an object instead of an array.
    const Case cases[] = {
        {u"a", R"({"success": false, "reward": [{"amount": 30}]})", CClientPromocode::kRefused},
        {u"b", R"({"reward": [{"amount": 30}]})", CClientPromocode::kRefused},
        {u"c", R"({"success": true})", CClientPromocode::kAccepted},
        {u"d", R"({"success": true, "reward": [1, "x", {"type": 2}]})", CClientPromocode::kAccepted},
        {u"e", R"({"success": true, "reward": {"amount": 30}})", CClientPromocode::kAccepted},
        // A negative amount would take diamonds away.
        {u"f", R"({"success": true, "reward": [{"amount": -40}]})", CClientPromocode::kAccepted},
    };
    const int before = Block().diamonds;
    // Outcomes are remembered by code, so each case needs a code of its own.
    for (const Case& c : cases) {
        Redeem(c.code, c.answer);
        EXPECT_EQ(Promo().ApplyPromoCode(c.code), c.state) << c.answer;
        EXPECT_EQ(Promo().GetPromoReward(c.code), 0) << c.answer;
    }
    EXPECT_EQ(Block().diamonds, before);
}

TEST_F(ClientPromocodeTest, WideCodesTravelAsUtf8)
{
    const size_t mark = server.GetSentCount();
    Redeem(u"код1", R"({"success": true, "reward": [{"amount": 4}]})");
    // The three Cyrillic letters take two bytes each. The literal is split before the 1 because a
    // hex escape takes in every hex digit that follows, so \xB4 would otherwise swallow it.
    EXPECT_EQ(SentCodes(mark), Strings{"{\"code\":\"\xD0\xBA\xD0\xBE\xD0\xB4" "1\",\"user_id\":8}"});
    EXPECT_EQ(Promo().ApplyPromoCode(u"код1"), CClientPromocode::kAccepted);
    EXPECT_EQ(Promo().GetPromoReward(u"код1"), 4);
}

// A failed request reads as refused once; the next try sends the code again, and only
// then.
TEST_F(ClientPromocodeTest, AnErrorAnswerRefusesOnceThenSendsAgain)
{
    const size_t mark = server.GetSentCount();
    Redeem(u"spring", R"({"error": true, "code": 500, "message": "x"})");
    EXPECT_EQ(Profile().GetProtocol()->GetLastErrorCode(), 500);
    EXPECT_EQ(SentCodes(mark).size(), 1u);
    // Reading the refusal also forgets it: the sent count stays at 1 here, and only the next call
    // raises it to 2.
    EXPECT_EQ(Promo().ApplyPromoCode(u"spring"), CClientPromocode::kRefused);
    EXPECT_EQ(SentCodes(mark).size(), 1u);
    EXPECT_EQ(Promo().ApplyPromoCode(u"spring"), CClientPromocode::kWaiting);
    EXPECT_EQ(Promo().ApplyPromoCode(u"spring"), CClientPromocode::kWaiting);
    ASSERT_EQ(SentCodes(mark).size(), 2u);
    ASSERT_TRUE(server.Answer(server.GetSentCount() - 1, Value::FromJson(R"({"success": true})")));
    Frame();
    EXPECT_EQ(Promo().ApplyPromoCode(u"spring"), CClientPromocode::kAccepted);
    EXPECT_EQ(Promo().ApplyPromoCode(u"spring"), CClientPromocode::kAccepted);
    EXPECT_EQ(SentCodes(mark).size(), 2u);
}

TEST_F(ClientPromocodeTest, CodesOutliveAReset)
{
    Redeem(u"spring", R"({"success": false})");
    Profile().GetProtocol()->ResetAll();
    // A forgotten code would be sent again and read as waiting, so the refusal proves that it was
    // kept.
    EXPECT_EQ(Promo().ApplyPromoCode(u"spring"), CClientPromocode::kRefused);
}

// Records what the protocol hands it.
class CErrorRecorder : public profile::CClientBase {
public:
    using CClientBase::CClientBase;
    void Update() override {}
    void ProcessResponse(int command, const Value&, const Value&) override
    {
        // Ordinary answers are recorded too, so an error delivered by the wrong method would show
        // up in the list.
        calls.push_back("response " + std::to_string(command));
    }
    void ProcessError(int command, const Value& requestData, const Value& answer) override
    {
        calls.push_back("error " + std::to_string(command) + " " + requestData.ToString() + " "
                        + std::to_string(answer["code"].AsInt()));
    }
    void Reset() override {}

    Strings calls;
};

TEST_F(ClientPromocodeTest, ErrorAnswersReachSectionsButNotForBatches)
{
    // Being constructed with the protocol is enough for the recorder to be handed answers; the
    // test does no other registration.
    CErrorRecorder recorder(Profile().GetProtocol());
    // A deferred command goes out as a batch; its error answer is the protocol's alone.
    Shop().SendItemUsed(1, 2);
    // Sends the deferred command now, so that the batch is the last request and can be answered
    // below.
    Profile().GetProtocol()->FlushDeferred();
    ASSERT_TRUE(server.Answer(server.GetSentCount() - 1, Value::FromJson(R"({"error": true, "code": 3})")));
    Frame();
    EXPECT_EQ(recorder.calls, Strings{});
    Promo().ApplyPromoCode(u"x");
    ASSERT_TRUE(server.Answer(server.GetSentCount() - 1, Value::FromJson(R"({"error": true, "code": 7})")));
    Frame();
    // The section gets the command and the data of its own request along with the error answer, so
    // it can tell which code failed.
    EXPECT_EQ(recorder.calls, Strings{R"(error 15 {"code":"x","user_id":8} 7)"});
}

} // namespace
} // namespace game
