/*
 * Checks how the messages section polls for its list, stores it and removes entries, and how the
 * free reader functions take fields out of one message. The section tests move server time, which
 * sets the pace of polling, and answer the request that the section then sends. A list can be
 * answered only after its request has gone out, so each further answer needs another minute of
 * server time first. The reader tests need no fixture and work on plain JSON values.
 */
#include "SectionTestHost.h"

#include "game/profile/MessageReaders.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace game {
namespace {

using Strings = std::vector<std::string>;

class MessagesSectionTest : public test::SectionTest {
protected:
    // The list requests (command 5) sent so far.
    size_t ListRequests() const
    {
        size_t count = 0;
        for (size_t index = 0; index < server.GetSentCount(); ++index)
            count += server.GetSent(index).data["cmd"].AsInt() == 5 ? 1 : 0;
        return count;
    }
    // Takes an absolute server time, not a step. Requests are sent from Frame(), so the counts can
    // be checked only after the frames here have run.
    void At(int64_t seconds)
    {
        server.SetServerTime(seconds);
        Frame();
        Frame();
    }
    // Answers the last list request with answer.
    void AnswerList(const std::string& answer)
    {
        // The list request must be the newest one sent, which the check below confirms before
        // answering.
        const size_t request = server.GetSentCount() - 1;
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_EQ(server.GetSent(request).data["cmd"].AsInt(), 5);
        ASSERT_TRUE(server.Answer(request, Value::FromJson(answer)));
        Frame();
    }
    // Ids in stored order, so a test can also see which duplicates are left.
    std::vector<int64_t> StoredIds() const
    {
        std::vector<int64_t> ids;
        for (const Value& message : app->GetProfile()->GetMessagesClient()->GetMessages().AsList())
            ids.push_back(profile::GetMessageId(message));
        return ids;
    }
};

TEST_F(MessagesSectionTest, TheListIsAskedForOnceAMinuteOfServerTime)
{
    Frame();
    EXPECT_EQ(ListRequests(), 0u); // no user id yet
    LoadProfile();
    EXPECT_EQ(ListRequests(), 1u);
    const Value& sent = server.GetSent(server.GetSentCount() - 1).data;
    EXPECT_EQ(sent["cmd"].AsInt(), 5);
    EXPECT_EQ(sent["data"].ToString(), "{\"user_id\":8}");
    // The first request went out at kNow. 59 seconds later is too early, and exactly 60 is enough.
    At(kNow + 59);
    EXPECT_EQ(ListRequests(), 1u);
    At(kNow + 60);
    EXPECT_EQ(ListRequests(), 2u);
}

TEST_F(MessagesSectionTest, TheLogoutAnswerStopsPollingUntilTheNextProfile)
{
    LoadProfile();
    // Command 14 is the logout answer. Ten minutes pass after it without a request, until command
    // 2 starts polling again with one request and no catching up.
    Messages().ProcessResponse(14, Value(), Value());
    At(kNow + 600);
    EXPECT_EQ(ListRequests(), 1u);
    Messages().ProcessResponse(2, Value(), Value());
    Frame();
    EXPECT_EQ(ListRequests(), 2u);
}

TEST_F(MessagesSectionTest, OnlyAnArrayListIsStoredAndAnnounced)
{
    LoadProfile();
    AnswerList(R"({"list": [{"id": 3, "type": 1}, {"id": 4, "type": 13, "text": "2"}]})");
    EXPECT_EQ(Messages().GetMessageCount(), 2);
    const Strings events = log->Named("update_all_messages");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(Value::FromJson(events[0])["messages"].Size(), 2);

    // The minute has to pass first, so that there is a second list request to answer.
    At(kNow + 60);
    AnswerList(R"({"list": {"id": 3}})");
    // An object in place of the array empties the stored list but sends no event, so the count of
    // events stays at 1.
    EXPECT_EQ(Messages().GetMessageCount(), 0);
    EXPECT_EQ(log->Named("update_all_messages").size(), 1u);
}

TEST_F(MessagesSectionTest, RemovingSendsTheIdsOfTheMessagesRemoved)
{
    LoadProfile();
    // Empties the queue of whatever loading left there, so the next check sees only the removal.
    Queued();
    AnswerList(R"({"list": [{"id": 3}, {"id": 4}, {"id": 9}, {"id": 4}]})");
    EXPECT_TRUE(Messages().RemoveMessages({4, 9}));
    // One id is sent per removed message, in stored order, so the id 4 that occurs twice is sent
    // twice.
    EXPECT_EQ(Queued(), Strings{"117 {\"all\":0,\"ids\":[4,9,4]}"});
    EXPECT_EQ(StoredIds(), std::vector<int64_t>{3});
    EXPECT_FALSE(Messages().RemoveMessages({5}));
    EXPECT_FALSE(Messages().RemoveMessages({}));
    EXPECT_TRUE(Queued().empty());
}

TEST_F(MessagesSectionTest, IdsAreComparedOnSixtyFourBits)
{
    LoadProfile();
    Queued();
    // 4294967300 is 2^32 + 4, so its low 32 bits equal 4. Cut to 32 bits, the two ids would match
    // and both messages would go.
    AnswerList(R"({"list": [{"id": 4294967300}, {"id": 4}]})");
    EXPECT_TRUE(Messages().RemoveMessages({4}));
    EXPECT_EQ(Queued(), Strings{"117 {\"all\":0,\"ids\":[4]}"});
    EXPECT_EQ(StoredIds(), std::vector<int64_t>{4294967300});
    EXPECT_TRUE(Messages().RemoveMessages({4294967300}));
    EXPECT_EQ(Queued(), Strings{"117 {\"all\":0,\"ids\":[4294967300]}"});
}

TEST_F(MessagesSectionTest, PollingKeepsItsPaceBeyondThirtyTwoBitsOfTime)
{
    // 2147483748, just above the largest signed 32-bit number. The operand is 64 bits wide before
    // the shift, as the shift would not fit into an int.
    const int64_t later = (int64_t{1} << 31) + 100;
    server.SetServerTime(later);
    LoadProfile();
    EXPECT_EQ(ListRequests(), 1u);
    At(later + 30);
    EXPECT_EQ(ListRequests(), 1u);
    At(later + 60);
    EXPECT_EQ(ListRequests(), 2u);
}

TEST_F(MessagesSectionTest, AResetForgetsTheMessagesAndStopsPolling)
{
    LoadProfile();
    AnswerList(R"({"list": [{"id": 3}]})");
    Messages().Reset();
    EXPECT_EQ(Messages().GetMessageCount(), 0);
    // Ten minutes would be enough for new requests, so the unchanged count shows that polling
    // needs a new profile after a reset.
    At(kNow + 600);
    EXPECT_EQ(ListRequests(), 1u);
}

TEST(MessageReaders, TheTextNumberOfANumberMessage)
{
    struct Case {
        int type;
        const char* text;
        int32_t number;
    };
    // Leading space and a sign are accepted, and reading stops at the first other character, so "
    // -7x" gives -7 and "abc" gives 0. Numbers too large for 32 bits are held at the limits. Type
    // 5 gives 0 because only type 13 carries a number in its text.
    for (const Case& row : {Case{13, "25", 25}, Case{13, " -7x", -7}, Case{13, "abc", 0}, Case{13, "+12", 12},
                            Case{13, "99999999999", INT32_MAX}, Case{13, "-99999999999", INT32_MIN},
                            Case{13, "-2147483648", INT32_MIN}, Case{5, "25", 0}}) {
        Value message(Value::ValueTypeObject);
        message["type"] = row.type;
        message["text"] = row.text;
        EXPECT_EQ(profile::GetMessageTextNumber(message), row.number) << row.text;
    }
}

TEST(MessageReaders, TheFieldsOfAMessage)
{
    const Value message = Value::FromJson(
        R"({"id": 4294967300, "type": 5, "content_type": 2, "data": 7, "from_fid": 12, "text": "Grüße"})");
    EXPECT_EQ(profile::GetMessageId(message), 4294967300);
    EXPECT_EQ(profile::GetMessageType(message), 5);
    EXPECT_EQ(profile::GetMessageContentType(message), 2);
    EXPECT_EQ(profile::GetMessageData(message), 7);
    EXPECT_EQ(profile::GetMessageSender(message), 12);
    // The text is compared as UTF-16, and its umlaut and sharp s show that it is converted and not
    // copied byte by byte.
    EXPECT_EQ(profile::GetMessageText(message), u"Grüße");
    Value number = message;
    number["type"] = 13;
    // Type 13 keeps a number in its text field, so the same text is not handed out as something to
    // display.
    EXPECT_TRUE(profile::GetMessageText(number).empty());
}

} // namespace
} // namespace game
