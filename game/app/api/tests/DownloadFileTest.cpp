/*
 * Checks that the download interface can be implemented and used through base pointers alone. A
 * small implementation hands out a status at StartDownload, keeps the callback and runs it at the
 * next Update; the test follows one download along that path, then deletes the plug-in through
 * IPlugin and sees that the whole object went.
 */
#include "game/app/api/DownloadFile.h"

#include "game/app/api/tests/DestroyedFlag.h"

#include <gtest/gtest.h>

namespace {

using game::api::IDownloadFile;

class CStatus final : public IDownloadFile::Status {
public:
    CStatus(std::string url, zj::fs::CPath file) : m_url(std::move(url)), m_file(std::move(file)) {}
    std::string GetUrl() const override { return m_url; }
    zj::fs::CPath GetFilePath() const override { return m_file; }
    // Equal to 21474836480; cut to 32 bits it would be 0, so the test would notice a narrowed
    // type.
    uint64_t GetProgressSecond() const override { return uint64_t{5} << 32; }
    uint64_t GetProgressFirst() const override { return 3; }
    uint64_t GetProgressThird() const override { return 1; }
    // Returns a reference into the status, valid only while someone holds the status.
    const std::string& GetStoredValue() const override { return m_url; }
    int32_t GetState() const override { return StateFailed; }
    int32_t GetError() const override { return ErrorDiskSpace; }

private:
    std::string m_url;
    zj::fs::CPath m_file;
};

class CDownloadFile final : public IDownloadFile {
public:
    explicit CDownloadFile(bool* destroyed) : m_flag(destroyed) {}
    void Update() override
    {
        if (m_callback)
            m_callback(m_status);
        // Cleared after the run, so a further Update does not report the same download again.
        m_callback = nullptr;
    }
    std::shared_ptr<Status> StartDownload(const std::string& url, const zj::fs::CPath& folder, const std::string&,
                                          Callback callback) override
    {
        // An empty URL is turned down before anything is stored, so a pending download would keep
        // its status and callback.
        if (url.empty())
            return nullptr;
        m_status = std::make_shared<CStatus>(url, folder.Join(u"file.bin"));
        m_callback = std::move(callback);
        return m_status;
    }

private:
    std::shared_ptr<Status> m_status;
    Callback m_callback;
    game::test::CDestroyedFlag m_flag;
};

TEST(DownloadFileInterface, DispatchesToTheImplementationAndDeletesThroughThePluginBase)
{
    bool destroyed = false;
    IDownloadFile* downloads = new CDownloadFile(&destroyed);
    // The null callback is never reached, as the empty URL returns first.
    EXPECT_EQ(downloads->StartDownload("", zj::fs::CPath(u"/tmp"), "", nullptr), nullptr);

    std::shared_ptr<IDownloadFile::Status> ended;
    auto status = downloads->StartDownload("http://127.0.0.1/f", zj::fs::CPath(u"/tmp/in"), "ignored",
                                           [&](const std::shared_ptr<IDownloadFile::Status>& s) { ended = s; });
    ASSERT_NE(status, nullptr);
    // StartDownload must not run the callback itself; the result comes only with Update.
    EXPECT_EQ(ended, nullptr);
    downloads->Update();
    // Compares pointers: the callback receives the very status that StartDownload returned.
    ASSERT_EQ(ended, status);
    EXPECT_EQ(ended->GetUrl(), "http://127.0.0.1/f");
    EXPECT_EQ(ended->GetFilePath().GetText(), u"/tmp/in/file.bin");
    EXPECT_EQ(ended->GetProgressSecond(), uint64_t{5} << 32);
    EXPECT_EQ(ended->GetState(), IDownloadFile::Status::StateFailed);
    EXPECT_EQ(ended->GetError(), IDownloadFile::Status::ErrorDiskSpace);

    game::api::IPlugin* plugin = downloads;
    delete plugin;
    EXPECT_TRUE(destroyed);
    // The status outlives the plug-in while a reference holds it.
    EXPECT_EQ(status->GetStoredValue(), "http://127.0.0.1/f");
}

} // namespace
