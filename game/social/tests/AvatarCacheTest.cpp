#include "game/social/AvatarCache.h"

#include "engine/core/TextConversion.h"
#include "engine/core/tests/SteppedTime.h"
#include "engine/graphics/Texture.h"
#include "game/app/testing/TestGameApplication.h"
#include "game/social/SocialManager.h"
#include "game/social/tests/ServedDownload.h"
#include "gemkplatform/tests/support/TempTree.h"
#include "platform/window/ScriptedWindowBackend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace game {
namespace {

const std::string kAvatarData = ZJ_SOCIAL_TEST_DATA;

// Member order matters here: the application holds a pointer to the downloader and the receiver
// writes into the record, so both targets are declared before the objects that use them and
// outlive them.
class AvatarCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Clear and FindEntry are static, so an entry left by an earlier test would answer a
        // request here and no download would start.
        AvatarCache::Clear();
        platform::window::SetWindowBackend(&backend);
        app = std::make_unique<test::CTestGameApplication>();
        app->cachePath = zj::core::Utf8ToWide(tree / "cache");
        app->settingsPath = zj::core::Utf8ToWide(tree / "settings");
        app->downloadFile = &served;
        receiver = std::make_unique<test::CRecordingReceiver>("log", record);
    }
    void TearDown() override
    {
        // The entries go while the application and the window backend still stand. The rest is
        // undone in the reverse order of SetUp, and the backend pointer is reset before the member
        // it points to is destroyed.
        AvatarCache::Clear();
        receiver.reset();
        app.reset();
        platform::window::SetWindowBackend(nullptr);
    }

    // The downloaded file's name for the address, inside the cache tree.
    static std::string Downloaded(const std::string& url)
    {
        return "cache/avatars/" + zj::core::WideToUtf8(test::CServedDownload::FileNameFor(url));
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            served.Update();
    }
    // The receiver was created with the name "log", which it puts before each event id, so a count
    // of "x" looks for the whole text "log x".
    int Events(const std::string& id) const
    {
        return static_cast<int>(std::count(record.begin(), record.end(), "log " + id));
    }
    bool HasDebugLine(const std::string& line) const
    {
        return std::find(app->debugLines.begin(), app->debugLines.end(), line) != app->debugLines.end();
    }

    gemk::testing::CTempTree tree;
    zj::test::CScopedTimeManager time;
    platform::window::CScriptedWindowBackend backend;
    // A download completes on the third update after it started: after Frames(2) it is still
    // running, and one more frame ends it.
    test::CServedDownload served{3};
    std::unique_ptr<test::CTestGameApplication> app;
    std::vector<std::string> record;
    std::unique_ptr<test::CRecordingReceiver> receiver;
    AvatarCache cache;
};

TEST_F(AvatarCacheTest, RequestsInOneFrameShareOneDownloadAndThenOneTexture)
{
    const std::string url = "http://h/a";
    served.served[url] = kAvatarData + "/pixel.png";
    EXPECT_EQ(cache.GetImage(url), nullptr);
    // This second request comes before any update and by another route, yet the list of started
    // downloads below holds the address once.
    EXPECT_EQ(app->GetSocialManager()->GetAvatarImage(url), nullptr);
    EXPECT_EQ(served.started, std::vector<std::string>{url});
    EXPECT_TRUE(tree.IsFolder("cache/avatars")) << "the cache folder is made for the download";
    EXPECT_TRUE(HasDebugLine("Downloading avatar from " + url));
    Frames(2);
    EXPECT_EQ(cache.GetImage(url), nullptr) << "still downloading";
    EXPECT_EQ(Events("avater_downloaded"), 0);
    Frames(1);
    zj::graphics::CTexture* texture = cache.GetImage(url);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(app->GetSocialManager()->GetAvatarImage(url), texture);
    EXPECT_EQ(texture->GetWidth(), 1);
    EXPECT_EQ(texture->GetHeight(), 1);
    EXPECT_EQ(served.started.size(), 1u);
    EXPECT_EQ(Events("avater_downloaded"), 1);
    // The logged path has no extension, although the file is renamed to end in ".png" when its
    // kind is recognised.
    EXPECT_TRUE(HasDebugLine("Downloaded avatar " + tree / Downloaded(url)));
}

// One picture file and what should become of it. The extension is the one added to the downloaded
// name, and decoded tells whether GetImage gives a texture afterwards.
struct KindCase {
    const char* name;
    const char* file;
    const char* extension; // "" when the kind is not recognised
    bool decoded;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// KindCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const KindCase& c, std::ostream* out)
{
    *out << c.name;
}

class AvatarKindTest : public AvatarCacheTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(AvatarKindTest, TheFileGetsTheExtensionOfItsKind)
{
    const KindCase& c = GetParam();
    // The case name is part of the address, so each kind has an entry and a downloaded name of its
    // own.
    const std::string url = "https://h/" + std::string(c.name);
    served.served[url] = kAvatarData + "/" + c.file;
    cache.GetImage(url);
    Frames(3);
    const AvatarEntry* entry = AvatarCache::FindEntry(url);
    ASSERT_NE(entry, nullptr);
    const std::string extension = c.extension;
    if (extension.empty()) {
        // An entry with an empty file marks a failure. It stays in the cache, which is why the
        // later GetImage returns null without starting a second download.
        EXPECT_TRUE(entry->file.IsEmpty());
        EXPECT_TRUE(tree.Has(Downloaded(url))) << "an unknown kind keeps its name";
    } else {
        EXPECT_EQ(zj::core::WideToUtf8(entry->file.GetText()), tree / (Downloaded(url) + extension));
        EXPECT_TRUE(tree.Has(Downloaded(url) + extension));
        EXPECT_FALSE(tree.Has(Downloaded(url)));
    }
    EXPECT_EQ(cache.GetImage(url) != nullptr, c.decoded);
    EXPECT_EQ(Events("avater_downloaded"), 1) << "sent whether or not a picture came out";
    EXPECT_EQ(served.started.size(), 1u) << "a failed entry is not tried again";
}

INSTANTIATE_TEST_SUITE_P(Kinds, AvatarKindTest,
                         ::testing::Values(KindCase{"Png", "pixel.png", ".png", true},
                                           KindCase{"Gif87a", "pixel87a.gif", ".gif", true},
                                           KindCase{"Gif89a", "pixel89a.gif", ".gif", true},
                                           KindCase{"Gif8Junk", "gif8junk.bin", "", false},
                                           KindCase{"Jfif", "jfif.jpg", ".jpg", true},
                                           KindCase{"Exif", "exif.jpg", "", false},
                                           KindCase{"Bmp", "pixel.bmp", ".bmp", true},
                                           KindCase{"Random", "random.bin", "", false},
                                           KindCase{"NotServed", "none", "", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Unlike an address of an unsupported form, which leaves a failed entry behind, an empty one
// leaves no entry at all.
TEST_F(AvatarCacheTest, AnEmptyAddressIsNeverDownloaded)
{
    EXPECT_EQ(cache.GetImage(""), nullptr);
    EXPECT_TRUE(served.started.empty());
    EXPECT_EQ(AvatarCache::FindEntry(""), nullptr);
}

TEST_F(AvatarCacheTest, AfterClearingAReadyAddressIsDownloadedAgain)
{
    const std::string url = "http://h/a";
    served.served[url] = kAvatarData + "/pixel.png";
    cache.GetImage(url);
    Frames(3);
    ASSERT_NE(cache.GetImage(url), nullptr);
    // Clearing drops the entry but the ".png" file of the first round stays on disk, so the second
    // round has to rename its download over an existing file.
    app->GetSocialManager()->ClearAvatarCache();
    EXPECT_EQ(AvatarCache::FindEntry(url), nullptr);
    EXPECT_EQ(cache.GetImage(url), nullptr);
    EXPECT_EQ(served.started.size(), 2u);
    Frames(3);
    EXPECT_NE(cache.GetImage(url), nullptr) << "the renamed file is replaced";
}

TEST_F(AvatarCacheTest, ACompletionAfterClearingDoesNothing)
{
    const std::string url = "http://h/a";
    served.served[url] = kAvatarData + "/pixel.png";
    cache.GetImage(url);
    // The download is already running at this point and still writes its file. Its completion then
    // finds no entry, so it neither sends the event nor touches the name.
    AvatarCache::Clear();
    Frames(3);
    EXPECT_EQ(AvatarCache::FindEntry(url), nullptr);
    EXPECT_EQ(Events("avater_downloaded"), 0);
    EXPECT_TRUE(tree.Has(Downloaded(url))) << "not renamed";
}

TEST_F(AvatarCacheTest, OnlyWebAddressesAreDownloaded)
{
    // The list includes the professor's picture name, which is no address, and a scheme in
    // capitals with a single slash. Each is asked for twice, with frames between, to show that the
    // failed entry starts nothing later either.
    for (const std::string url : {"file:///etc/passwd", "avatar_proffesor", "ftp://h/a", "HTTP:/h", "/etc/passwd"}) {
        EXPECT_EQ(cache.GetImage(url), nullptr) << url;
        Frames(3);
        EXPECT_EQ(cache.GetImage(url), nullptr) << url;
        const AvatarEntry* entry = AvatarCache::FindEntry(url);
        ASSERT_NE(entry, nullptr) << url;
        EXPECT_TRUE(entry->file.IsEmpty()) << url;
    }
    EXPECT_TRUE(served.started.empty());
}

TEST_F(AvatarCacheTest, AFolderAtTheRenamedPathStaysAndTheEntryFails)
{
    const std::string url = "http://h/a";
    served.served[url] = kAvatarData + "/pixel.png";
    tree.Folder("cache");
    tree.Folder("cache/avatars");
    // The folder takes the very name the picture would be renamed to. The file inside shows that
    // the folder was not emptied or replaced to make room.
    tree.Folder(Downloaded(url) + ".png");
    tree.File(Downloaded(url) + ".png/keep", "kept");
    cache.GetImage(url);
    Frames(3);
    EXPECT_EQ(cache.GetImage(url), nullptr);
    EXPECT_TRUE(AvatarCache::FindEntry(url)->file.IsEmpty());
    EXPECT_EQ(tree.Read(Downloaded(url) + ".png/keep"), "kept");
    EXPECT_TRUE(tree.Has(Downloaded(url)));
}

TEST_F(AvatarCacheTest, AFileOutsideTheFolderIsNotRenamed)
{
    tree.Folder("cache");
    tree.Folder("cache/avatars");
    tree.Folder("elsewhere");
    std::ifstream in(kAvatarData + "/pixel.png", std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration. The bytes are a
    // real PNG, so a refusal below is due to the place of the file and not to its kind.
    const std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    tree.File("elsewhere/picture", png);
    tree.File("cache/avatarsx", png);
    const zj::fs::CPath folder(zj::core::Utf8ToWide(tree / "cache/avatars"));
    // The second name begins with the folder's path but climbs out of it, and the third merely
    // shares its leading characters. A plain comparison of text prefixes would accept both.
    for (const std::string name : {"elsewhere/picture", "cache/avatars/../../elsewhere/picture", "cache/avatarsx"}) {
        const zj::fs::CPath file(zj::core::Utf8ToWide(tree / name));
        EXPECT_TRUE(FixImageFileExtension(file, folder).IsEmpty()) << name;
    }
    EXPECT_TRUE(tree.Has("elsewhere/picture"));
    EXPECT_FALSE(tree.Has("elsewhere/picture.png"));
    EXPECT_FALSE(tree.Has("cache/avatarsx.png"));
}

TEST_F(AvatarCacheTest, TheFolderIsTheCachePathsAvatars)
{
    // A slash is added unless the path already ends in one or in a backslash, so an empty path
    // gives "/avatars". The folder follows cachePath at each call, as the loop changes it on a
    // running application.
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"", u"/avatars"}, {u"c", u"c/avatars"}, {u"c/", u"c/avatars"}, {u"c\\", u"c\\avatars"}};
    for (const auto& [cachePath, folder] : cases) {
        app->cachePath = cachePath;
        EXPECT_EQ(AvatarCache::GetFolder().GetText(), folder);
    }
}

} // namespace
} // namespace game
