/*
 * Tests the helpers around a download: asking a server for the length, measuring the free space,
 * and writing received pieces to a file. The length tests talk to an HTTP server on a thread of
 * the test process, and -1 means that no length could be had. The free space tests change the
 * current folder, so they run in child processes. The callback tests call write_file_cb_func
 * directly, as curl would, where a count other than the one passed in ends the transfer.
 */
#include "updater/CurlSetup.h"
#include "updater/PackageFiles.h"
#include "updater/tests/ChildProcess.h"

#include "platform/os/File.h"
#include "platform/os/tests/TestFolder.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <future>
#include <thread>

namespace {

using platform::os::test::CTestFolder;
using updater::GetContentLength;

// An HTTP server on 127.0.0.1 with a port the system picked, served on its own thread.
class CHttpServer {
public:
    // The routes are set and the port is bound before the thread starts, and the constructor
    // returns only once the server runs. A test can therefore use Url and connect at once.
    CHttpServer()
    {
        m_server.Get("/sized", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(std::string(12345, 'z'), "application/zip");
        });
        // A chunked answer carries no Content-Length header. The body ends at once, as only the
        // missing length matters.
        m_server.Get("/chunked", [](const httplib::Request&, httplib::Response& response) {
            response.set_chunked_content_provider("application/zip", [](size_t, httplib::DataSink& sink) {
                sink.done();
                return true;
            });
        });
        // The redirect has a body of its own, so the two lengths can be told apart: 3 for this
        // answer, 12345 for the page it points to.
        m_server.Get("/moved", [](const httplib::Request&, httplib::Response& response) {
            response.set_redirect("/sized");
            response.set_content("abc", "text/plain");
        });
        m_server.Get("/stalled", [this](const httplib::Request&, httplib::Response& response) {
            m_release.wait();
            response.set_content("late", "text/plain");
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::yield();
    }

    ~CHttpServer()
    {
        // Must come before stop and join. A handler still waiting on m_release would keep the
        // server thread from ending, and join would hang.
        Release();
        m_server.stop();
        m_thread.join();
    }

    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }
    // Lets a stalled answer go.
    void Release()
    {
        // A promise can be set only once and throws the second time. The stalled test calls
        // Release itself and the destructor calls it again.
        if (!m_released) {
            m_released = true;
            m_releasePromise.set_value();
        }
    }

private:
    httplib::Server m_server;
    std::promise<void> m_releasePromise;
    // Made from m_releasePromise, so it must be declared after it. A shared future lets more than
    // one handler wait.
    std::shared_future<void> m_release = m_releasePromise.get_future().share();
    bool m_released = false;
    std::thread m_thread;
    int m_port = 0;
};

// A port of 127.0.0.1 on which nothing listens.
int ClosedPort()
{
    // Port 0 in the zeroed address lets the system pick a free port, and getsockname tells which
    // one it was. The socket never listens and is closed again, so a connection to that port is
    // refused.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

TEST(GetContentLength, ReportsTheServersLength)
{
    CHttpServer server;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(GetContentLength(server.Url("/sized")), 12345.0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), ""); // the header text is dropped
}

TEST(GetContentLength, NoLengthGivesMinusOne)
{
    CHttpServer server;
    EXPECT_EQ(GetContentLength(server.Url("/chunked")), -1.0);
}

TEST(GetContentLength, RedirectIsNotFollowed)
{
    CHttpServer server;
    EXPECT_EQ(GetContentLength(server.Url("/moved")), 3.0);
}

TEST(GetContentLength, NoListenerGivesMinusOne)
{
    EXPECT_EQ(GetContentLength("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/x"), -1.0);
}

TEST(GetContentLength, LocalFilesAreNeverRead)
{
    CTestFolder folder;
    // The file exists and has seven bytes, so -1 shows that the scheme was refused and not that
    // the file was missing.
    platform::os::test::WriteText(folder / "secret", "1234567");
    EXPECT_EQ(GetContentLength("file://" + (folder / "secret")), -1.0);
    EXPECT_EQ(GetContentLength("file:///etc/hostname"), -1.0);
}

TEST(GetContentLength, StalledServerIsAbandoned)
{
    CHttpServer server;
    // CurlLimits gives access to limits shared by the whole process. The saved copy has to be put
    // back, or later transfers would also give up after one second.
    const updater::CurlTransferLimits saved = updater::CurlLimits();
    updater::CurlLimits().lowSpeedSeconds = 1;
    EXPECT_EQ(GetContentLength(server.Url("/stalled")), -1.0);
    updater::CurlLimits() = saved;
    server.Release();
}

// curl_easy_init returns null when it fails, so a null handle can really get here and must give
// false, not a crash.
TEST(PrepareCurlHandle, RefusesNoHandle)
{
    EXPECT_FALSE(updater::PrepareCurlHandle(nullptr, "http://127.0.0.1/"));
}

// The current folder belongs to the whole process, so each chdir happens in a child, which reports
// through its exit status: 0 when both the chdir and the measured space were as expected.
TEST(GetFreeSpace, MeasuresTheFileSystemOfTheCurrentFolder)
{
    // /proc has no free blocks at all; the program's own root file system has.
    EXPECT_EQ(updater::test::RunInChild([] { return chdir("/proc") == 0 && updater::GetFreeSpace() == 0.0 ? 0 : 1; }),
              0);
    CTestFolder folder;
    EXPECT_EQ(updater::test::RunInChild([&] {
                  return chdir(folder.Path().c_str()) == 0 && updater::GetFreeSpace() > 0.0 ? 0 : 1;
              }),
              0);
}

TEST(WriteFileCallback, WritesEveryItemAndReturnsTheCount)
{
    CTestFolder folder;
    platform::os::CFile file;
    ASSERT_TRUE(file.Open(folder / "package.zip", platform::os::kOpenWrite | platform::os::kOpenCreate));
    updater::DownloadFile download{&file};
    char data[] = "abcdef";
    // The result counts items and written counts bytes: three items of one byte give 3, one item
    // of three bytes gives 1, and written ends at 6. curl passes an item size of 1, where both
    // counts agree.
    EXPECT_EQ(updater::write_file_cb_func(data, 1, 3, &download), 3u);
    EXPECT_EQ(updater::write_file_cb_func(data + 3, 3, 1, &download), 1u);
    ASSERT_TRUE(file.Close());
    EXPECT_EQ(platform::os::test::ReadText(folder / "package.zip"), "abcdef");
    EXPECT_EQ(download.written, 6u);
    EXPECT_FALSE(download.overflowed);
}

TEST(WriteFileCallback, PieceBeyondTheLimitStopsTheTransferUnwritten)
{
    CTestFolder folder;
    platform::os::CFile file;
    ASSERT_TRUE(file.Open(folder / "package.zip", platform::os::kOpenWrite | platform::os::kOpenCreate));
    // The limit is 5 bytes. The first piece brings the total to 3, and the second would make it 6,
    // so it is refused whole: the file holds "abc", not "abcde". The flag tells this stop from a
    // failed write, which also returns 0.
    updater::DownloadFile download{&file, 5};
    char data[] = "abcdef";
    EXPECT_EQ(updater::write_file_cb_func(data, 1, 3, &download), 3u);
    EXPECT_FALSE(download.overflowed);
    EXPECT_EQ(updater::write_file_cb_func(data + 3, 1, 3, &download), 0u);
    EXPECT_TRUE(download.overflowed);
    ASSERT_TRUE(file.Close());
    EXPECT_EQ(platform::os::test::ReadText(folder / "package.zip"), "abc");
}

TEST(WriteFileCallback, FailedWriteStopsTheTransfer)
{
    platform::os::CFile full;
    // /dev/full can be opened for writing, but each write fails as on a full disk.
    ASSERT_TRUE(full.Open("/dev/full", platform::os::kOpenWrite));
    char data[] = "abc";
    updater::DownloadFile toFull{&full};
    EXPECT_EQ(updater::write_file_cb_func(data, 1, 3, &toFull), 0u);
    CTestFolder folder;
    platform::os::test::WriteText(folder / "ro", "x");
    // Opening succeeds here too. The write fails because the file was opened for reading only.
    platform::os::CFile readOnly;
    ASSERT_TRUE(readOnly.Open(folder / "ro", platform::os::kOpenRead));
    updater::DownloadFile toReadOnly{&readOnly};
    EXPECT_EQ(updater::write_file_cb_func(data, 1, 3, &toReadOnly), 0u);
}

} // namespace
