/*
 * Runs the code under test against a separate server process over real HTTPS, with the disk space
 * and the download queue in the test's hands. CContentServerTest builds the parts as members and,
 * in SetUp, gives the platform entry a maker that wraps the real queue in a CRecordingQueue. The
 * server and the tests meet in one temporary tree: the test writes the served files and the
 * overrides there, and the server appends its request log. A test thus acts through files and
 * m_Files, and looks back through the log and m_Queue. The members' order matters, since they are
 * destroyed in reverse.
 */
#pragma once

// What the item download tests share: the content server stand-in over HTTPS with a root
// folder, overrides and a request log; the platform entry with a file manager whose free
// space the test sets and a private queue per request; and the files' hashes.

#include "filedownloader/src/DownloadManager.h"
#include "filedownloader/src/IDownloadingFile.h"
#include "gemkplatform/src/filesystem/detail/FileManagerWin32.h"
#include "gemkplatform/testing/TestEntry.h"
#include "gemkplatform/tests/support/LogCapture.h"
#include "gemkplatform/tests/support/TempTree.h"
#include "netlib/src/Hash.h"
#include "netlib/testing/TestCertificates.h"
#include "netlib/testing/TrustTestCa.h"
#include "services/common/testing/StandIn.h"

#include <openssl/pem.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <limits>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace downloadmgr::test {

using namespace std::chrono_literals;

// The same size and seed give the same bytes on each run and platform, because the standard fixes
// the sequence of std::mt19937.
inline std::string Payload(size_t size, uint32_t seed)
{
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(random() & 0xff);
    return bytes;
}

inline std::string Sha1Hex(const std::string& bytes)
{
    return netlib::ToHexString(netlib::hash::Sha1::Compute(bytes.data(), bytes.size()));
}

// The desktop file manager with the free space the test chooses.
class CSpaceFileManager : public gemk::filesystem::FileManager<1> {
public:
    // A path outside the install folder gets the download figure, whatever folder it names. Until
    // SetFree is called both figures are the maximum, so the choice makes no difference.
    uint64_t GetDiskFreeSpace(const gemk::filesystem::Path& path) override
    {
        const std::lock_guard<std::mutex> lock(m_Mutex);
        return path.StartsWith(m_InstallFolder) ? m_InstallFree : m_DownloadFree;
    }
    void SetFree(const gemk::filesystem::Path& installFolder, uint64_t downloadFree, uint64_t installFree)
    {
        // One lock covers the folder and both figures, so a query from another thread can't see
        // the new folder with an old figure.
        const std::lock_guard<std::mutex> lock(m_Mutex);
        m_InstallFolder = installFolder;
        m_DownloadFree = downloadFree;
        m_InstallFree = installFree;
    }

private:
    std::mutex m_Mutex;
    gemk::filesystem::Path m_InstallFolder;
    uint64_t m_DownloadFree = std::numeric_limits<uint64_t>::max();
    uint64_t m_InstallFree = std::numeric_limits<uint64_t>::max();
};

// The real queue, keeping the downloads it hands out so that a test can act on them.
class CRecordingQueue : public filedownloader::IDownloadManager {
public:
    CRecordingQueue() : m_Queue(std::make_shared<filedownloader::DownloadManager>()) {}

    void SetMaxActiveDownloads(unsigned int limit) override
    {
        m_Limit = limit;
        m_Queue->SetMaxActiveDownloads(limit);
    }
    void SetTempDirectory(const filedownloader::DownloadParameters& defaults) override
    {
        m_Defaults = defaults;
        m_Queue->SetTempDirectory(defaults);
    }
    std::shared_ptr<filedownloader::IDownloadingFile> QueueDownload(
        filedownloader::DownloadRequest request, const Callback& callback) override
    {
        // The real queue is called before the lock is taken, so nothing it does inside the call
        // can block on m_Mutex. The request is passed on without a move because it is stored
        // afterwards.
        auto file = m_Queue->QueueDownload(request, callback);
        const std::lock_guard<std::mutex> lock(m_Mutex);
        // Both lists grow under one lock, so entry i of Requests() belongs to entry i of Files().
        m_Requests.push_back(request);
        m_Files.push_back(file);
        return file;
    }
    gemk::common::ThreadPriority GetThreadPriority() override { return m_Queue->GetThreadPriority(); }
    void SetThreadPriority(const gemk::common::ThreadPriority& priority) override
    {
        m_Queue->SetThreadPriority(priority);
    }
    gemk::filesystem::Path GetFileNameForUrl(const std::string& url) override { return m_Queue->GetFileNameForUrl(url); }
    void SetBoolOption(bool option) override
    {
        m_BoolOption = option;
        m_Queue->SetBoolOption(option);
    }

    // Returns a copy, so the caller can walk it without the lock while further downloads are
    // queued.
    std::vector<std::shared_ptr<filedownloader::IDownloadingFile>> Files() const
    {
        const std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Files;
    }
    std::vector<filedownloader::DownloadRequest> Requests() const
    {
        const std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Requests;
    }

    std::atomic<unsigned int> m_Limit{0};
    // Starts as true, so a test that finds false knows that the option was passed on.
    std::atomic<bool> m_BoolOption{true};
    // Has no lock, unlike the two lists, so read it after SetTempDirectory has returned.
    filedownloader::DownloadParameters m_Defaults;

private:
    std::shared_ptr<filedownloader::DownloadManager> m_Queue;
    mutable std::mutex m_Mutex;
    std::vector<filedownloader::DownloadRequest> m_Requests;
    std::vector<std::shared_ptr<filedownloader::IDownloadingFile>> m_Files;
};

// Returns void because the ASSERT macros need it; a failure is recorded and ends this function,
// not its caller.
inline void WritePem(const std::string& path, const netlib::testing::TlsIdentity& identity, bool key)
{
    BIO* out = BIO_new_file(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    // With no cipher given the key is written unencrypted, so it can be loaded without a
    // passphrase.
    const int written = key ? PEM_write_bio_PrivateKey(out, identity.key.get(), nullptr, nullptr, 0, nullptr, nullptr)
                            : PEM_write_bio_X509(out, identity.certificate.get());
    // Freed before the check, because a failing ASSERT returns at once and would leave the file
    // open.
    BIO_free(out);
    ASSERT_EQ(written, 1);
}

// The stand-in, serving "<tree>/root" with the overrides of "<tree>/overrides.json".
class CContentServerProcess {
public:
    // Writes the certificate, the key and a first overrides file before the child starts, since
    // their paths go on its command line. A port that is not positive counts as a failed start.
    bool Start(const gemk::testing::CTempTree& tree)
    {
        const netlib::testing::TlsIdentity& server = netlib::testing::CTestCertificates::Get().Server();
        WritePem(tree / "server.pem", server, false);
        WritePem(tree / "server.key", server, true);
        tree.Folder("root");
        m_Overrides = tree / "overrides.json";
        m_Log = tree / "requests.log";
        SetOverrides("{}");
        services::testing::ChildOptions child;
        child.arguments = {"--root", tree / "root", "--certificate", tree / "server.pem", "--key",
            tree / "server.key", "--overrides", m_Overrides, "--log", m_Log};
        m_Port = services::testing::StartStandIn(&m_Process, ZJ_CONTENT_SERVER, child);
        return m_Port > 0;
    }
    // A clean end (status 0) also shows that the sanitizers found nothing in it.
    ~CContentServerProcess() { EXPECT_EQ(m_Process.Terminate(), 0) << "content_server"; }

    // The path must bring its own leading slash; an empty path gives the base address. The port is
    // 0 until Start has run.
    std::string Url(const std::string& path) const { return "https://127.0.0.1:" + std::to_string(m_Port) + path; }
    // Replaces the whole file, so earlier overrides are gone. The temporary stream closes at the
    // end of the statement, so the text is written out when the method returns.
    void SetOverrides(const std::string& json) const { std::ofstream(m_Overrides, std::ios::binary) << json; }
    std::vector<std::string> Requests() const { return services::testing::ReadLines(m_Log); }
    // The GET lines of one path, any query.
    std::vector<std::string> GetsOf(const std::string& path) const
    {
        std::vector<std::string> gets;
        for (const std::string& line : Requests()) {
            const std::string head = "GET " + path;
            // The character after the path must end it: for "/a/f.txt" a line going on with "?v=2"
            // or a space counts, one going on with "2" does not. The length is tested first, so
            // the index stays in range.
            if (line.compare(0, head.size(), head) == 0
                && (line.size() == head.size() || line[head.size()] == '?' || line[head.size()] == ' '))
                gets.push_back(line);
        }
        return gets;
    }

private:
    services::testing::CChildProgram m_Process;
    std::string m_Overrides;
    std::string m_Log;
    int m_Port = 0;
};

class CContentServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Entry->SetFileDownloaderMaker([this](bool shared) -> std::shared_ptr<filedownloader::IDownloadManager> {
            // Asking for a shared queue yields null, so the code under test gets nothing but
            // private, recorded ones.
            if (shared)
                return nullptr;
            auto queue = std::make_shared<CRecordingQueue>();
            m_Queue = queue;
            return queue;
        });
        // A fatal failure in SetUp makes the test framework skip the test body.
        ASSERT_TRUE(m_Server.Start(m_Tree));
    }

    void TearDown() override
    {
        if (HasFailure())
            for (const std::string& text : m_Log.Texts())
                std::printf("log: %s\n", text.c_str());
    }

    // Writes a file below the server's root; its SHA-1.
    std::string Serve(const std::string& name, const std::string& bytes) const
    {
        m_Tree.File("root/" + name, bytes);
        return Sha1Hex(bytes);
    }

    gemk::filesystem::Path DownloadFolder() const { return gemk::filesystem::Path(m_Tree / "dl"); }
    gemk::filesystem::Path InstallFolder() const { return gemk::filesystem::Path(m_Tree / "install"); }

    // Polls until the condition holds, or fails after a generous guard.
    template <class Condition>
    bool WaitFor(Condition condition)
    {
        // The steady clock keeps the deadline clear of changes to the system time.
        const auto end = std::chrono::steady_clock::now() + 30s;
        // The condition is tested before the clock, so one that already holds returns without
        // sleeping. It may also do work, such as an Update call on each round. A timeout is
        // reported through the result alone, so the caller has to check it.
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(5ms);
        }
        return true;
    }

    // Declared first, so it already captures while the other members are built.
    const gemk::testing::CLogCapture m_Log{0xffffffffu};
    gemk::testing::CTempTree m_Tree;
    netlib::testing::CTrustTestCa m_Trust;
    // Before the entry, so that the entry's pools close their connections before it stops.
    CContentServerProcess m_Server;
    // Shared with the entry below, which is built from it; the test keeps this pointer to change
    // the free space later.
    std::shared_ptr<CSpaceFileManager> m_Files = std::make_shared<CSpaceFileManager>();
    gemk::testing::CScopedTestEntry m_Entry{std::make_shared<gemk::testing::CTestEntry>(m_Files)};
    std::shared_ptr<CRecordingQueue> m_Queue; // the last private queue made
};

} // namespace downloadmgr::test
