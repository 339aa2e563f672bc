#include "updater/LogManager.h"
#include "updater/ZmqClient.h"
#include "updater/tests/LogTestSupport.h"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

using updater::ZMQClient;
using updater::progress_cb_func;

constexpr int kShortWaitMs = 50;
constexpr int kLongWaitMs = 10000;

// The host's end: a reply socket on 127.0.0.1 with a port the system picked.
class CReplyHost {
public:
    CReplyHost() : m_socket(m_context, zmq::socket_type::rep)
    {
        m_socket.set(zmq::sockopt::linger, 0);
        m_socket.set(zmq::sockopt::rcvtimeo, kLongWaitMs);
        m_socket.bind("tcp://127.0.0.1:*");
        const std::string endpoint = m_socket.get(zmq::sockopt::last_endpoint);
        m_port = std::stoi(endpoint.substr(endpoint.rfind(':') + 1));
    }

    int Port() const { return m_port; }

    // One message's bytes, each frame noted; empty optional after the wait.
    std::optional<std::string> Receive(bool* single = nullptr)
    {
        zmq::message_t message;
        if (!m_socket.recv(message))
            return std::nullopt;
        if (single != nullptr)
            *single = !message.more();
        return message.to_string();
    }

    void Reply(const std::string& text) { m_socket.send(zmq::buffer(text)); }

private:
    zmq::context_t m_context{1};
    zmq::socket_t m_socket;
    int m_port = 0;
};

// A port on which nothing listens.
int FreePort()
{
    CReplyHost probe;
    return probe.Port();
}

std::unique_ptr<ZMQClient> ClientFor(int port, int receiveTimeoutMs)
{
    auto client = std::make_unique<ZMQClient>(port);
    client->SetSendTimeout(kShortWaitMs);
    client->SetReceiveTimeout(receiveTimeoutMs);
    return client;
}

TEST(ZmqClient, MessageIsOneFrameOfTheTextAndAZeroByte)
{
    CReplyHost host;
    std::string received;
    bool single = false;
    std::thread serve([&] {
        received = host.Receive(&single).value_or("");
        host.Reply("ok");
    });
    const auto client = ClientFor(host.Port(), kLongWaitMs);
    EXPECT_TRUE(client->Exchange("DownloadFinish"));
    serve.join();
    EXPECT_EQ(received, std::string("DownloadFinish\0", 15));
    EXPECT_TRUE(single);
    EXPECT_FALSE(client->IsAwaitingReply());
}

TEST(ZmqClient, EmptyReplyGivesFalse)
{
    CReplyHost host;
    std::thread serve([&] {
        host.Receive();
        host.Reply("");
    });
    const auto client = ClientFor(host.Port(), kLongWaitMs);
    EXPECT_FALSE(client->Exchange("completed"));
    serve.join();
    EXPECT_FALSE(client->IsAwaitingReply());
}

TEST(ZmqClient, LongReplyIsTakenInWhole)
{
    CReplyHost host;
    std::thread serve([&] {
        host.Receive();
        host.Reply(std::string(20000, 'r'));
        host.Receive();
        host.Reply("second");
    });
    const auto client = ClientFor(host.Port(), kLongWaitMs);
    EXPECT_TRUE(client->Exchange("one"));
    EXPECT_TRUE(client->Exchange("two"));
    serve.join();
}

TEST(ZmqClient, WithoutHostEveryExchangeGivesFalse)
{
    const auto client = ClientFor(FreePort(), kShortWaitMs);
    EXPECT_FALSE(client->Exchange("progress 1 2"));
    EXPECT_TRUE(client->IsAwaitingReply());
    EXPECT_FALSE(client->Exchange("completed"));
    EXPECT_TRUE(client->IsAwaitingReply());
}

TEST(ZmqClient, LateReplyIsTakenInByTheNextExchange)
{
    CReplyHost host;
    std::promise<void> answer;
    std::vector<std::string> received;
    std::thread serve([&] {
        received.push_back(host.Receive().value_or("none"));
        answer.get_future().wait();
        host.Reply("late");
        received.push_back(host.Receive().value_or("none"));
        host.Reply("ok");
    });
    const auto client = ClientFor(host.Port(), kShortWaitMs);
    EXPECT_FALSE(client->Exchange("1"));
    answer.set_value();
    client->SetReceiveTimeout(kLongWaitMs);
    EXPECT_TRUE(client->Exchange("2")); // the socket refuses "2" and takes the late reply
    EXPECT_TRUE(client->Exchange("3"));
    serve.join();
    EXPECT_EQ(received, (std::vector<std::string>{std::string("1\0", 2), std::string("3\0", 2)}));
}

TEST(ZmqClient, RefusedEndpointRaisesTheLibraryError)
{
    EXPECT_THROW(ZMQClient client(-5), zmq::error_t);
    EXPECT_NO_THROW(ZMQClient client(0));
}

TEST(ZmqClient, DestroyingWithAnUnansweredMessageDoesNotWait)
{
    CReplyHost host; // takes the message, never answers
    auto client = ClientFor(host.Port(), kShortWaitMs);
    EXPECT_FALSE(client->Exchange("unanswered"));
    EXPECT_EQ(host.Receive().value_or(""), std::string("unanswered\0", 11));
    client.reset(); // linger 0: returns at once instead of hanging
}

// Progress lines on the process's "General" source.
class ProgressTest : public ::testing::Test {
protected:
    ProgressTest() : m_log({3, 2, 5, 4, 9})
    {
        updater::SproutLogManager::Instance().Flush();
        updater::SproutLogManager::Instance().AddListener(&m_log);
    }

    std::vector<std::string> LoggedLines()
    {
        updater::SproutLogManager::Instance().Flush();
        std::vector<std::string> lines;
        for (const std::string& line : m_log.Lines()) {
            if (line.find(" progress_cb_func ") != std::string::npos)
                lines.push_back(line);
        }
        return lines;
    }

    updater::test::CCaptureListener m_log;
};

struct ProgressCase {
    curl_off_t received;
    curl_off_t total;
    const char* text;
};

void PrintTo(const ProgressCase& c, std::ostream* out)
{
    *out << c.received << " of " << c.total;
}

class ProgressMessage : public ProgressTest, public ::testing::WithParamInterface<ProgressCase> {};

TEST_P(ProgressMessage, IsSentAndLoggedInDefaultFloatForm)
{
    CReplyHost host;
    std::string received;
    std::thread serve([&] {
        received = host.Receive().value_or("");
        host.Reply("ok");
    });
    const auto client = ClientFor(host.Port(), kLongWaitMs);
    EXPECT_EQ(progress_cb_func(client.get(), GetParam().total, GetParam().received, 0, 0), 0);
    serve.join();
    EXPECT_EQ(received, std::string(GetParam().text) + '\0');
    EXPECT_EQ(LoggedLines(), (std::vector<std::string>{" General progress_cb_func INFO lvl=1 " + std::string(GetParam().text) + "\n"}));
}

INSTANTIATE_TEST_SUITE_P(Numbers, ProgressMessage,
                         ::testing::Values(ProgressCase{1234567, 2000000, "progress 1.23457e+06 2e+06"},
                                           ProgressCase{999999, 1000000, "progress 999999 1e+06"},
                                           ProgressCase{1, 12345, "progress 1 12345"}));

TEST_F(ProgressTest, ZeroTotalOrZeroReceivedSendsAndLogsNothing)
{
    CReplyHost host;
    std::string received;
    std::thread serve([&] {
        received = host.Receive().value_or("");
        host.Reply("ok");
    });
    const auto client = ClientFor(host.Port(), kLongWaitMs);
    EXPECT_EQ(progress_cb_func(client.get(), 0, 10, 5, 5), 0);
    EXPECT_EQ(progress_cb_func(client.get(), 10, 0, 5, 5), 0);
    EXPECT_EQ(progress_cb_func(client.get(), 10, 5, 0, 0), 0);
    serve.join();
    EXPECT_EQ(received, std::string("progress 5 10\0", 14)); // the first message the host saw
    EXPECT_EQ(LoggedLines().size(), 1u);
}

// While the host owes a reply, progress is only logged; once the late reply is there
// the next progress message goes out.
TEST_F(ProgressTest, HostThatAnswersLateGetsTheFirstAndTheThirdMessage)
{
    CReplyHost host;
    std::promise<void> answer;
    std::vector<std::string> received;
    std::thread serve([&] {
        received.push_back(host.Receive().value_or("none"));
        answer.get_future().wait();
        host.Reply("late");
        received.push_back(host.Receive().value_or("none"));
        host.Reply("ok");
    });
    const auto client = ClientFor(host.Port(), kShortWaitMs);
    EXPECT_EQ(progress_cb_func(client.get(), 100, 1, 0, 0), 0);
    EXPECT_TRUE(client->IsAwaitingReply());
    client->SetReceiveTimeout(kLongWaitMs); // a wrong exchange here would hold the test up
    EXPECT_EQ(progress_cb_func(client.get(), 100, 2, 0, 0), 0);
    answer.set_value();
    zmq::pollitem_t item{client->Socket().handle(), 0, ZMQ_POLLIN, 0};
    ASSERT_EQ(zmq::poll(&item, 1, std::chrono::milliseconds(kLongWaitMs)), 1);
    EXPECT_EQ(progress_cb_func(client.get(), 100, 3, 0, 0), 0);
    serve.join();
    EXPECT_EQ(received, (std::vector<std::string>{std::string("progress 1 100\0", 15),
                                                  std::string("progress 3 100\0", 15)}));
    EXPECT_FALSE(client->IsAwaitingReply());
    EXPECT_EQ(LoggedLines().size(), 3u);
}

} // namespace
