/*
 * Runs a ZeroMQ request client, and the download progress callback built on it, against reply
 * sockets in the same process. CReplyHost is a bare socket the test drives itself; CServedHost
 * answers from its own thread with a fixed list of replies and can hold back the first. A test
 * makes a host, points a client at its port, exchanges messages and then calls Received, which
 * joins the thread before handing over what arrived. ProgressTest adds a log listener, so that
 * sent messages and logged lines can be compared.
 */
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

// For waits that are meant to run out; each costs the test this long.
constexpr int kShortWaitMs = 50;
// For waits that are meant to succeed; it only bounds how long a broken test can hang.
constexpr int kLongWaitMs = 10000;

// The host's end: a reply socket on 127.0.0.1 with a port the system picked.
class CReplyHost {
public:
    CReplyHost() : m_socket(m_context, zmq::socket_type::rep)
    {
        // Without this, closing the context could wait for replies that were never delivered.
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
        // A further frame would be announced by more(), so false here means that the message had
        // several parts.
        if (single != nullptr)
            *single = !message.more();
        return message.to_string();
    }

    void Reply(const std::string& text) { m_socket.send(zmq::buffer(text)); }

private:
    // Declared before the socket, because members are built in this order and destroyed in
    // reverse: the socket needs a live context and must close first.
    zmq::context_t m_context{1};
    zmq::socket_t m_socket;
    int m_port = 0;
};

// A host on its own thread: takes one message per reply and answers them in order.
// With holdFirst the first answer waits for ReleaseFirst, so that it comes late.
class CServedHost {
public:
    explicit CServedHost(std::vector<std::string> replies, bool holdFirst = false)
    {
        // A shared future can be copied into the lambda and waited on there; a plain future cannot
        // be copied.
        std::shared_future<void> release = m_release.get_future().share();
        m_thread = std::thread([this, replies, holdFirst, release] {
            for (size_t i = 0; i < replies.size(); ++i) {
                bool single = false;
                const std::optional<std::string> message = m_host.Receive(&single);
                // After the receive timeout the thread ends by itself, so a join returns even if
                // fewer messages come than there are replies.
                if (!message)
                    return;
                m_received.push_back(*message);
                m_single.push_back(single);
                // The message is already recorded at this point; only its answer is held back.
                if (i == 0 && holdFirst)
                    release.wait();
                m_host.Reply(replies[i]);
            }
        });
    }

    ~CServedHost()
    {
        // The thread may still be waiting for the release, and the join below would then never
        // return.
        ReleaseFirst();
        // Received may have joined the thread already, and joining twice throws.
        if (m_thread.joinable())
            m_thread.join();
    }

    int Port() const { return m_host.Port(); }

    void ReleaseFirst()
    {
        // A promise can be fulfilled only once. The destructor calls this again after a test has
        // done so, and a second set_value would throw.
        if (!m_released) {
            m_released = true;
            m_release.set_value();
        }
    }

    // Waits for the thread's end; the messages it took, each noted whether one frame.
    std::vector<std::string> Received(std::vector<bool>* single = nullptr)
    {
        // The join also makes the thread's writes to both vectors visible here. Call this once per
        // host, and with holdFirst only after ReleaseFirst, or it blocks.
        m_thread.join();
        if (single != nullptr)
            *single = m_single;
        return m_received;
    }

private:
    CReplyHost m_host;
    std::promise<void> m_release;
    bool m_released = false;
    std::vector<std::string> m_received;
    std::vector<bool> m_single;
    std::thread m_thread;
};

// A port on which nothing listens.
int FreeReplyPort()
{
    // The probe's socket closes on return, which leaves the port number without a listener.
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

std::string Frame(const std::string& text)
{
    // Appending a char keeps the zero byte as part of the string's length, so comparisons include
    // it.
    return text + '\0';
}

TEST(ZmqClient, MessageIsOneFrameOfTheTextAndAZeroByte)
{
    CServedHost host({"ok"});
    const auto client = ClientFor(host.Port(), kLongWaitMs);
    EXPECT_TRUE(client->Exchange("DownloadFinish"));
    std::vector<bool> single;
    EXPECT_EQ(host.Received(&single), (std::vector<std::string>{Frame("DownloadFinish")}));
    EXPECT_EQ(single, (std::vector<bool>{true}));
    EXPECT_FALSE(client->IsAwaitingReply());
}

TEST(ZmqClient, EmptyReplyGivesFalse)
{
    CServedHost host({""});
    const auto client = ClientFor(host.Port(), kLongWaitMs);
    EXPECT_FALSE(client->Exchange("completed"));
    EXPECT_FALSE(client->IsAwaitingReply());
}

TEST(ZmqClient, LongReplyIsTakenInWhole)
{
    // The second exchange shows that the long reply left the socket ready to send again.
    CServedHost host({std::string(20000, 'r'), "second"});
    const auto client = ClientFor(host.Port(), kLongWaitMs);
    EXPECT_TRUE(client->Exchange("one"));
    EXPECT_TRUE(client->Exchange("two"));
}

TEST(ZmqClient, WithoutHostEveryExchangeGivesFalse)
{
    const auto client = ClientFor(FreeReplyPort(), kShortWaitMs);
    EXPECT_FALSE(client->Exchange("progress 1 2"));
    EXPECT_TRUE(client->IsAwaitingReply());
    // The first message is still unanswered, so this exchange fails as well and the client goes on
    // awaiting a reply.
    EXPECT_FALSE(client->Exchange("completed"));
    EXPECT_TRUE(client->IsAwaitingReply());
}

TEST(ZmqClient, LateReplyIsTakenInByTheNextExchange)
{
    CServedHost host({"late", "ok"}, true);
    const auto client = ClientFor(host.Port(), kShortWaitMs);
    // The host takes "1" but holds its answer, so the short wait runs out and the client still
    // owes itself a reply.
    EXPECT_FALSE(client->Exchange("1"));
    host.ReleaseFirst();
    client->SetReceiveTimeout(kLongWaitMs);
    EXPECT_TRUE(client->Exchange("2")); // the socket refuses "2" and takes the late reply
    EXPECT_TRUE(client->Exchange("3"));
    // "2" never reached the host, although its exchange returned true on the strength of "late";
    // "3" was answered with "ok".
    EXPECT_EQ(host.Received(), (std::vector<std::string>{Frame("1"), Frame("3")}));
}

TEST(ZmqClient, RefusedEndpointRaisesTheLibraryError)
{
    // A negative port fails in the constructor already, while 0 passes it, so a client that was
    // built is no proof of a usable port.
    EXPECT_THROW(ZMQClient client(-5), zmq::error_t);
    EXPECT_NO_THROW(ZMQClient client(0));
}

TEST(ZmqClient, DestroyingWithAnUnansweredMessageDoesNotWait)
{
    CReplyHost host; // takes the message, never answers
    auto client = ClientFor(host.Port(), kShortWaitMs);
    EXPECT_FALSE(client->Exchange("unanswered"));
    // The length 11 is the ten letters plus the zero byte, which a plain literal would lose.
    EXPECT_EQ(host.Receive().value_or(""), std::string("unanswered\0", 11));
    client.reset(); // linger 0: returns at once instead of hanging
}

// Progress lines on the process's "General" source.
class ProgressTest : public ::testing::Test {
protected:
    ProgressTest() : m_log({3, 2, 5, 4, 9})
    {
        // Flushed before the listener joins, so that lines from earlier tests are not still
        // pending and counted here.
        updater::SproutLogManager::Instance().Flush();
        updater::SproutLogManager::Instance().AddListener(&m_log);
    }

    std::vector<std::string> LoggedLines()
    {
        updater::SproutLogManager::Instance().Flush();
        std::vector<std::string> lines;
        for (const std::string& line : m_log.Lines()) {
            // The listener may also pick up lines of other functions; only those of the callback
            // count.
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
    CServedHost host({"ok"});
    const auto client = ClientFor(host.Port(), kLongWaitMs);
    // The callback takes the total before the received count, the reverse of ProgressCase. It must
    // return 0, since libcurl aborts a transfer on any other value.
    EXPECT_EQ(progress_cb_func(client.get(), GetParam().total, GetParam().received, 0, 0), 0);
    EXPECT_EQ(host.Received(), (std::vector<std::string>{Frame(GetParam().text)}));
    EXPECT_EQ(LoggedLines(), (std::vector<std::string>{" General progress_cb_func INFO lvl=1 " + std::string(GetParam().text) + "\n"}));
}

// The default float form keeps six significant digits: 999999 fits and stays whole, 1000000 turns
// into 1e+06, and 1234567 is rounded to 1.23457e+06.
INSTANTIATE_TEST_SUITE_P(Numbers, ProgressMessage,
                         ::testing::Values(ProgressCase{1234567, 2000000, "progress 1.23457e+06 2e+06"},
                                           ProgressCase{999999, 1000000, "progress 999999 1e+06"},
                                           ProgressCase{1, 12345, "progress 1 12345"}));

TEST_F(ProgressTest, ZeroTotalOrZeroReceivedSendsAndLogsNothing)
{
    CServedHost host({"ok"});
    const auto client = ClientFor(host.Port(), kLongWaitMs);
    EXPECT_EQ(progress_cb_func(client.get(), 0, 10, 5, 5), 0);
    EXPECT_EQ(progress_cb_func(client.get(), 10, 0, 5, 5), 0);
    EXPECT_EQ(progress_cb_func(client.get(), 10, 5, 0, 0), 0);
    // The host answers a single message, so had either of the first two calls sent something, that
    // would stand here instead.
    EXPECT_EQ(host.Received(), (std::vector<std::string>{Frame("progress 5 10")})); // the first message it saw
    EXPECT_EQ(LoggedLines().size(), 1u);
}

// While the host owes a reply, progress is only logged; once the late reply is there
// the next progress message goes out.
TEST_F(ProgressTest, HostThatAnswersLateGetsTheFirstAndTheThirdMessage)
{
    CServedHost host({"late", "ok"}, true);
    const auto client = ClientFor(host.Port(), kShortWaitMs);
    EXPECT_EQ(progress_cb_func(client.get(), 100, 1, 0, 0), 0);
    EXPECT_TRUE(client->IsAwaitingReply());
    client->SetReceiveTimeout(kLongWaitMs); // a wrong exchange here would hold the test up
    // The reply to the first message is still owed, so this call must return without sending or
    // waiting.
    EXPECT_EQ(progress_cb_func(client.get(), 100, 2, 0, 0), 0);
    host.ReleaseFirst();
    // ReleaseFirst only lets the host thread go on. Polling waits until its reply has arrived,
    // without taking it, so that the next call surely finds it.
    zmq::pollitem_t item{client->Socket().handle(), 0, ZMQ_POLLIN, 0};
    ASSERT_EQ(zmq::poll(&item, 1, std::chrono::milliseconds(kLongWaitMs)), 1);
    EXPECT_EQ(progress_cb_func(client.get(), 100, 3, 0, 0), 0);
    EXPECT_EQ(host.Received(), (std::vector<std::string>{Frame("progress 1 100"), Frame("progress 3 100")}));
    EXPECT_FALSE(client->IsAwaitingReply());
    // All three calls are logged, though only the first and third were sent.
    EXPECT_EQ(LoggedLines().size(), 3u);
}

} // namespace
