/*
 * Tests CFlash, which hosts a Shockwave Flash control and paints its movie into a texture, against
 * a fake control provider, the software device and a recording audio manager. The fakes journal
 * calls as text, and the tests mostly take a journal, which empties it, and compare strings, so
 * arguments and order are checked together. Failures are chosen through the provider's switches,
 * which must be set before the host makes the call concerned; creation happens in the host's
 * constructor. The fixture installs both fakes before a host exists, and hosts live in the test
 * body, so they are gone before the fakes are.
 */
#include "engine/core/BaseAudioManager.h"
#include "engine/fs/FileManager.h"
#include "engine/graphics/ControlSite.h"
#include "engine/graphics/Flash.h"
#include "engine/graphics/FlashSink.h"
#include "engine/graphics/tests/FactoryTestSupport.h"
#include "platform/com/ComIds.h"
#include "platform/com/testing/FakeFlashControl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace zj::graphics {
namespace {

using platform::comtest::CFakeFlashControl;
using platform::comtest::CFakeFlashProvider;
using platform::comtest::PtrText;

// The audio manager operations a Flash host calls, journalled; handles are 7 and up.
class CRecordingAudio final : public zj::sound::CBaseAudioManager {
public:
    // The entry lists the sound and then the other arguments in parameter order, so a call that
    // passes -2 for each of them reads "Play flash_music -2 -2 -2 -2 -2".
    int32_t Play(const zj::core::CKeyString& soundId, float pan, float volume, int32_t priority, int32_t repeatCount,
                 int32_t unused) override
    {
        calls.push_back("Play " + std::string(soundId.GetText()) + " " + Num(pan) + " " + Num(volume) + " " +
                        std::to_string(priority) + " " + std::to_string(repeatCount) + " " + std::to_string(unused));
        // The first sound of a test gets 7 and the second 8, which lets entries such as "Pause 7
        // 1" and "Pause 8 1" be matched to their hosts.
        return nextHandle++;
    }
    bool Stop(int32_t handle, int32_t fadeMs) override
    {
        calls.push_back("Stop " + std::to_string(handle) + " " + std::to_string(fadeMs));
        return true;
    }
    // std::to_string prints the flag as a number: pausing handle 7 gives "Pause 7 1" and resuming
    // it "Pause 7 0".
    bool Pause(int32_t handle, bool pause) override
    {
        calls.push_back("Pause " + std::to_string(handle) + " " + std::to_string(pause));
        return true;
    }
    // Answers with the volume field whatever the handle, so a host reads 40 unless a test changes
    // the field.
    float GetVolume(int32_t handle) override
    {
        calls.push_back("GetVolume " + std::to_string(handle));
        return volume;
    }
    // The value goes only into the journal; the volume field keeps its number, and a later
    // GetVolume does not see the change.
    bool SetVolume(int32_t handle, float value, int32_t durationMs, int32_t delayMs) override
    {
        calls.push_back("SetVolume " + std::to_string(handle) + " " + Num(value) + " " + std::to_string(durationMs) +
                        " " + std::to_string(delayMs));
        return true;
    }

    // The cast drops the fraction, which keeps the entries short: 40.0 becomes "40". Two values
    // that differ only behind the decimal point give the same entry.
    static std::string Num(float value) { return std::to_string(static_cast<int>(value)); }

    std::vector<std::string> calls;
    int32_t nextHandle = 7;
    float volume = 40;
};

// The companion sound of the hosts whose audio calls are checked; its text appears in the Play
// entry.
const zj::core::CKeyStringStorage<88> kSound("flash_music");
// A default-constructed key, for hosts and loads that need no companion sound.
const zj::core::CKeyStringStorage<88> kNoSound;

// A renderer on the software device with the real graphics factory, the recording
// audio manager as the process's one and, when asked, the fake control provider.
class FlashTest : public test::CFactoryTest {
protected:
    // The audio manager in place is remembered in the initialiser list, before the body replaces
    // it with the recorder.
    explicit FlashTest(bool withProvider = true) : m_previousAudio(zj::sound::GetAudioManager())
    {
        // Without this step m_provider stays empty, and Provider(), Control() and TakeCalls() must
        // not be used, since they dereference the optional unchecked.
        if (withProvider)
            m_provider.emplace();
        zj::sound::SetAudioManager(&m_audio);
        StartWindowed(16, 16, 16, 16);
    }
    // The body runs before the members are destroyed, so the process-wide pointer is moved off
    // m_audio while it still exists. The device's pitch padding and forced failures are set
    // through free functions outside the fixture, so they are reset here and not by the tests that
    // use them.
    ~FlashTest() override
    {
        zj::sound::SetAudioManager(m_previousAudio);
        platform::d3d9test::RestoreDefaults();
    }

    CFakeFlashProvider& Provider() { return *m_provider; }
    // Gives the control made last, so it moves on with each new host. A test with several hosts
    // takes a reference to an earlier control before it makes the next one.
    CFakeFlashControl& Control() { return *m_provider->LastControl(); }
    // Empties the journal as it returns it, so tests also call it just to drop entries.
    // Provider().Calls() reads the entries and leaves them in place.
    std::vector<std::string> TakeCalls() { return m_provider->TakeCalls(); }
    // Swapping with an empty local vector hands over the entries and clears the recorder in one
    // step.
    std::vector<std::string> TakeAudio()
    {
        std::vector<std::string> calls;
        calls.swap(m_audio.calls);
        return calls;
    }
    // rfind with position 0 can match only at the start, which makes this a prefix test: "Play"
    // does not match "StopPlay" or "IsPlaying", and "Advise" does not match "Unadvise".
    static bool Has(const std::vector<std::string>& calls, const std::string& prefix)
    {
        return std::any_of(calls.begin(), calls.end(), [&](const std::string& call) { return call.rfind(prefix, 0) == 0; });
    }

    // A host playing "C:/movies/m.swf" of 8 x 4 with the companion sound, the journals emptied.
    std::unique_ptr<CFlash> MakePlayingHost(const char16_t* movie = u"C:/movies/m.swf")
    {
        // The constructor loads the movie and starts it, so no Play call is needed. The entries of
        // creation are then dropped, and a test sees only what it causes itself. With the recorder
        // in place, the sound of the first host in a test has handle 7.
        auto host = std::make_unique<CFlash>(zj::fs::CPath(movie), 8, 4, kSound);
        EXPECT_EQ(host->GetState(), CFlash::StatePlaying);
        TakeCalls();
        TakeAudio();
        return host;
    }

    // Optional because FlashWithoutControlTest runs with the platform's default provider instead.
    std::optional<CFakeFlashProvider> m_provider;
    CRecordingAudio m_audio;
    // Not owned; kept only so that the destructor can put it back.
    zj::sound::CBaseAudioManager* m_previousAudio;
};

// Passes false to the fixture, so no fake provider is installed and no control can be created.
class FlashWithoutControlTest : public FlashTest {
protected:
    FlashWithoutControlTest() : FlashTest(false) {}
};

// A host without a control still takes the full set of calls: loading fails, no texture comes
// back, a pause does not raise the nesting and no sound starts, although the host was given
// kSound.
TEST_F(FlashWithoutControlTest, TheDefaultProviderLeavesTheHostWithoutAControl)
{
    CFlash host(zj::fs::CPath(u"movies/intro.swf"), 32, 16, kSound);
    EXPECT_FALSE(host.HasControl());
    EXPECT_EQ(host.GetBackReferenceCount(), 0);
    EXPECT_EQ(CFlash::GetModule(), nullptr);
    EXPECT_FALSE(host.LoadMovie(zj::fs::CPath(u"C:/intro.swf"), 32, 16, kSound));
    EXPECT_EQ(host.GetTexture(true), nullptr);
    host.Play();
    host.Update();
    host.Stop();
    CFlash::PauseAll(true);
    EXPECT_EQ(host.GetPauseNesting(), 0);
    CFlash::PauseAll(false);
    EXPECT_EQ(host.GetState(), CFlash::StateStopped);
    EXPECT_EQ(host.GetVariable(u"pause_count"), u"");
    EXPECT_TRUE(m_audio.calls.empty());

    // These two answers show that both ways to a control are closed under the default provider:
    // the class is not registered and the module cannot be loaded.
    void* object = nullptr;
    EXPECT_EQ(platform::CoCreateInstance(platform::CLSID_ShockwaveFlash, nullptr, platform::CLSCTX_INPROC_SERVER,
                  platform::IID_IOleObject, &object),
        platform::REGDB_E_CLASSNOTREG);
    EXPECT_EQ(platform::LoadLibraryW(u"flash.ocx"), nullptr);
}

TEST_F(FlashTest, CreationThroughTheModuleInstallsTheSiteAndAdvisesTheSink)
{
    // An empty path and a size of 0 x 0 create the control without loading a movie, which is why
    // the journal below has no put_Movie entry and the host has no texture.
    auto host = std::make_unique<CFlash>(zj::fs::CPath(), 0, 0, kNoSound);
    ASSERT_TRUE(host->HasControl());
    CFakeFlashControl& control = Control();
    platform::IOleClientSite* site = control.ClientSite();
    ASSERT_NE(site, nullptr);
    platform::IComUnknown* sink = control.AdvisedSink();
    ASSERT_NE(sink, nullptr);
    void* sinkDispatch = nullptr;
    // A successful QueryInterface adds a reference, which is released at once. The pointer
    // comparison after it shows that the sink answers IDispatch with its own address.
    ASSERT_EQ(sink->QueryInterface(platform::IID_IDispatch, &sinkDispatch), platform::S_OK);
    sink->Release();
    EXPECT_EQ(sinkDispatch, static_cast<void*>(sink));
    // The comparison covers the complete journal, so an added, missing or moved call fails it. The
    // site is set before DoVerb runs, because DoVerb is handed the same site, and the sink is
    // advised last, once the connection point has been found.
    EXPECT_EQ(TakeCalls(),
        (std::vector<std::string>{"LoadModule flash.ocx", "GetExport DllGetClassObject",
            "DllGetClassObject ShockwaveFlash IClassFactory", "CreateInstance null IOleObject",
            "QueryInterface IOleObject", "factory Release", "SetClientSite " + PtrText(site),
            "QueryInterface IShockwaveFlash", "put_WMode Transparent", "put_ScaleMode 2",
            "DoVerb -5 null " + PtrText(site) + " 0 null null", "QueryInterface IOleInPlaceObjectWindowless",
            "QueryInterface IViewObject", "QueryInterface IConnectionPointContainer",
            "FindConnectionPoint _IShockwaveFlashEvents", "Advise " + PtrText(sink)}));
    // The site and the sink each count as one back reference to the host; the destruction test
    // watches the number fall from 2 to 0.
    EXPECT_EQ(host->GetBackReferenceCount(), 2);
    EXPECT_EQ(host->GetState(), CFlash::StateStopped);
    EXPECT_EQ(host->GetTexture(true), nullptr);
    EXPECT_EQ(CFlash::GetModule(), Provider().Module());

    // The cookie is read while the sink is advised, since Unadvise has to be given this very
    // number when the host goes. The control can still be asked afterwards because the provider
    // keeps a reference of its own.
    const platform::DWORD cookie = control.Cookie();
    ASSERT_NE(cookie, 0u);
    host.reset();
    EXPECT_TRUE(Has(TakeCalls(), "Unadvise " + std::to_string(cookie)));
    EXPECT_EQ(control.AdvisedSink(), nullptr);
}

TEST_F(FlashTest, WithoutTheModuleTheRegisteredControlIsUsed)
{
    // With no module name the load of flash.ocx fails, and the host goes on to CoCreateInstance.
    // No module is held then, so GetModule stays null.
    Provider().Switches().moduleName.clear();
    CFlash host(zj::fs::CPath(), 0, 0, kNoSound);
    EXPECT_TRUE(host.HasControl());
    EXPECT_EQ(CFlash::GetModule(), nullptr);
    const std::vector<std::string> calls = TakeCalls();
    // An assertion and not an expectation, because the lines below index entries 0 to 2.
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[0], "LoadModule flash.ocx");
    EXPECT_EQ(calls[1], "CoCreateInstance ShockwaveFlash null IOleObject");
    EXPECT_EQ(calls[2], "QueryInterface IOleObject");
}

// One way to make creation fail. The name becomes part of the test's name, so it may hold only
// letters, digits and underscores.
struct CNoControlCase {
    const char* name;
    std::function<void(platform::comtest::CFakeFlashSwitches&)> set;
};

class FlashCreationFailure : public FlashTest, public testing::WithParamInterface<CNoControlCase> {};

TEST_P(FlashCreationFailure, LeavesTheHostWithoutAControl)
{
    // The switches must be changed before the host is constructed, because its constructor makes
    // the whole attempt.
    GetParam().set(Provider().Switches());
    {
        // The host lives in an inner scope so that the counts below are read after its
        // destruction; a control or module that a failed attempt had kept would leave them above
        // 0.
        CFlash host(zj::fs::CPath(u"C:/m.swf"), 8, 4, kSound);
        EXPECT_FALSE(host.HasControl());
        EXPECT_EQ(host.GetBackReferenceCount(), 0);
        EXPECT_EQ(host.GetTexture(true), nullptr);
        // Creation has to give up before a site is installed, which also explains the back
        // reference count of 0.
        EXPECT_FALSE(Has(TakeCalls(), "SetClientSite"));
    }
    EXPECT_EQ(Provider().ControlsAlive(), 0);
    EXPECT_EQ(Provider().ModulesLoaded(), 0);
    EXPECT_TRUE(m_audio.calls.empty());
}

// The first three cases fail after the module has loaded. In MissingExport the registered class is
// still available, so the case also shows that the host does not turn to it once the module is
// there.
INSTANTIATE_TEST_SUITE_P(Cases, FlashCreationFailure,
    testing::Values(CNoControlCase{"MissingExport", [](auto& s) { s.exportsClassObject = false; }},
        CNoControlCase{"FailingFactory", [](auto& s) { s.factoryFails = true; }},
        CNoControlCase{"NoOleObject", [](auto& s) { s.missingInterfaces = {"IOleObject"}; }},
        CNoControlCase{"NoRegisteredClass",
            [](auto& s) {
                // Both switches are needed: with only the module name cleared, the host would get
                // its control from the registered class.
                s.moduleName.clear();
                s.registeredClass = false;
            }}),
    [](const auto& info) { return std::string(info.param.name); });

// The module is shared between hosts: the first one loads it, and it is freed when the last one
// goes, not when the one that loaded it does.
TEST_F(FlashTest, TwoHostsShareOneModuleLoad)
{
    auto first = std::make_unique<CFlash>(zj::fs::CPath(), 0, 0, kNoSound);
    auto second = std::make_unique<CFlash>(zj::fs::CPath(), 0, 0, kNoSound);
    EXPECT_EQ(Provider().ModulesLoaded(), 1);
    // Calls() leaves the journal as it is, and counting equal entries shows that the second host
    // did not even try to load the module again.
    EXPECT_EQ(std::count(Provider().Calls().begin(), Provider().Calls().end(), "LoadModule flash.ocx"), 1);
    // The list holds the hosts in the order of their creation.
    EXPECT_EQ(CFlash::GetHosts(), (std::vector<CFlash*>{first.get(), second.get()}));
    // The second host still needs the module, so neither the load count nor GetModule may change
    // here.
    first.reset();
    EXPECT_EQ(Provider().ModulesLoaded(), 1);
    EXPECT_EQ(CFlash::GetModule(), Provider().Module());
    second.reset();
    EXPECT_EQ(Provider().ModulesLoaded(), 0);
    EXPECT_EQ(CFlash::GetModule(), nullptr);
    EXPECT_TRUE(CFlash::GetHosts().empty());
}

// A folder, a movie path and the joined path expected from them, written with forward slashes.
struct CPathCase {
    const char16_t* folder;
    const char16_t* path;
    const char16_t* full;
};

// Needs no fixture, since MakeMoviePath is a free function that is given the folder as an
// argument.
class MoviePath : public testing::TestWithParam<CPathCase> {};

TEST_P(MoviePath, JoinsRelativePathsToTheFolder)
{
    EXPECT_EQ(MakeMoviePath(zj::fs::CPath(GetParam().folder), zj::fs::CPath(GetParam().path)), GetParam().full);
}

// Backslashes become slashes in both parts, and a slash is added only where the folder does not
// end in one: "/srv/game" and "/srv/game/" both give a single separator. A path that starts with a
// drive, a double backslash or a slash is absolute and drops the folder.
INSTANTIATE_TEST_SUITE_P(Cases, MoviePath,
    testing::Values(CPathCase{u"C:\\game\\", u"movies\\intro.swf", u"C:/game/movies/intro.swf"},
        CPathCase{u"/srv/game", u"movies/intro.swf", u"/srv/game/movies/intro.swf"},
        CPathCase{u"/srv/game/", u"intro.swf", u"/srv/game/intro.swf"},
        CPathCase{u"/srv/game", u"C:\\movies\\intro.swf", u"C:/movies/intro.swf"},
        CPathCase{u"/srv/game", u"\\\\server\\intro.swf", u"//server/intro.swf"},
        CPathCase{u"/srv/game", u"/abs/intro.swf", u"/abs/intro.swf"}));

TEST_F(FlashTest, ARelativeMovieIsFoundBelowTheCurrentFolder)
{
    // The current folder belongs to the whole process, so it is saved here and put back at the
    // end, or later tests would run in this test's folder.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(m_folder.Path());
    // Asked back from the system and not taken from m_folder, because the two spellings can
    // differ, for example where a symbolic link is involved.
    const std::string folder = std::filesystem::current_path().string();
    {
        CFlash host(zj::fs::CPath(u"movies\\intro.swf"), 8, 4, kNoSound);
        const std::u16string movie = Control().Movie();
        // Copying char16_t units into chars keeps only ASCII intact, which is enough as long as
        // the test folder's path is plain ASCII.
        EXPECT_EQ(std::string(movie.begin(), movie.end()), folder + "/movies/intro.swf");
    }
    // The block above uses expectations, which do not leave the test, so this line is reached even
    // when the comparison fails.
    std::filesystem::current_path(previous);
}

TEST_F(FlashTest, LoadMovieMakesAPlainBgraTextureOfTheMovieSizeAndPlacesTheControl)
{
    CFlash host(zj::fs::CPath(u"C:\\movies\\a.swf"), 8, 4, kSound);
    const std::vector<std::string> calls = TakeCalls();
    // The control is given the path with forward slashes, although the host was created with
    // backslashes.
    EXPECT_TRUE(Has(calls, "put_Movie C:/movies/a.swf"));
    EXPECT_TRUE(Has(calls, "SetObjectRects (0,0,8,4) (0,0,8,4)"));
    const std::shared_ptr<CTexture> first = host.GetTexture(false);
    ASSERT_NE(first, nullptr);
    const CSurface* surface = first->GetSurface();
    EXPECT_EQ(surface->GetWidth(), 8);
    EXPECT_EQ(surface->GetHeight(), 4);
    EXPECT_EQ(surface->GetFormat(), PixelFormatBGRA8);
    // Painting locks the level, and Direct3D 9 does not allow that for a render-target texture.
    EXPECT_EQ(surface->GetFlags() & CSurface::kFlagRenderTarget, 0);
    int32_t width = 0;
    int32_t height = 0;
    host.GetSize(width, height);
    EXPECT_EQ(width, 8);
    EXPECT_EQ(height, 4);

    const std::weak_ptr<CTexture> old = first;
    ASSERT_TRUE(host.LoadMovie(zj::fs::CPath(u"C:/movies/b.swf"), 6, 2, kSound));
    EXPECT_TRUE(Has(TakeCalls(), "SetObjectRects (0,0,6,2) (0,0,6,2)"));
    const std::shared_ptr<CTexture> second = host.GetTexture(false);
    ASSERT_NE(second, nullptr);
    // The first texture is still held here, so the new one cannot have been given its address, and
    // the inequality proves a new object.
    EXPECT_NE(second, first);
    EXPECT_EQ(second->GetSurface()->GetWidth(), 6);
}

TEST_F(FlashTest, AMovieTheControlRefusesStopsTheOldOneAndChangesNothingElse)
{
    std::unique_ptr<CFlash> host = MakePlayingHost();
    const std::shared_ptr<CTexture> texture = host->GetTexture(false);
    // Set only once the host is playing, so the first movie is accepted and just the next
    // put_Movie fails.
    Provider().Switches().putMovieFails = true;
    EXPECT_FALSE(host->LoadMovie(zj::fs::CPath(u"C:/other.swf"), 4, 2, kNoSound));
    // The old movie is rewound and stopped before the new one is offered, so a refusal leaves the
    // host stopped. No SetObjectRects follows, and the texture and the size of 8 x 4 stay those of
    // the old movie.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"GotoFrame 0", "StopPlay", "put_Movie C:/other.swf"}));
    EXPECT_EQ(TakeAudio(), std::vector<std::string>{"Stop 7 0"});
    EXPECT_EQ(host->GetState(), CFlash::StateStopped);
    EXPECT_EQ(host->GetTexture(false), texture);
    int32_t width = 0;
    int32_t height = 0;
    host->GetSize(width, height);
    EXPECT_EQ(width, 8);
    EXPECT_EQ(height, 4);
}

// A movie size that LoadMovie has to refuse.
struct CSizeCase {
    int32_t width;
    int32_t height;
};

class FlashMovieSize : public FlashTest, public testing::WithParamInterface<CSizeCase> {};

TEST_P(FlashMovieSize, OutsideTheSurfaceRangeIsRefusedBeforeAnythingChanges)
{
    // The size is checked first of all. Unlike a movie refused by the control, a bad size leaves
    // the old movie running: there is no GotoFrame, no StopPlay and no Stop of its sound.
    std::unique_ptr<CFlash> host = MakePlayingHost();
    const std::shared_ptr<CTexture> texture = host->GetTexture(false);
    EXPECT_FALSE(host->LoadMovie(zj::fs::CPath(u"C:/big.swf"), GetParam().width, GetParam().height, kSound));
    EXPECT_TRUE(TakeCalls().empty());
    EXPECT_TRUE(TakeAudio().empty());
    EXPECT_EQ(host->GetState(), CFlash::StatePlaying);
    EXPECT_EQ(host->GetTexture(false), texture);
}

// Each case has one bad side and one good one, so both sides are shown to be checked: 0 for each,
// a negative width, and 65536, the first number that does not fit 16 bits, for each.
INSTANTIATE_TEST_SUITE_P(Cases, FlashMovieSize,
    testing::Values(CSizeCase{0, 4}, CSizeCase{8, 0}, CSizeCase{-3, 4}, CSizeCase{65536, 4}, CSizeCase{8, 65536}));

TEST_F(FlashTest, PlayStartsTheCompanionSoundAtItsOwnVolume)
{
    CFlash host(zj::fs::CPath(u"C:/m.swf"), 8, 4, kSound);
    // The host starts the sound, asks for its volume and sends the same number back with duration
    // and delay 0. The recorder answers 40, so 40 is also what GetVolume gives below.
    EXPECT_EQ(TakeAudio(), (std::vector<std::string>{"Play flash_music -2 -2 -2 -2 -2", "GetVolume 7", "SetVolume 7 40 0 0"}));
    EXPECT_EQ(host.GetSoundHandle(), 7);
    EXPECT_EQ(host.GetVolume(), 40.0f);
    EXPECT_EQ(host.GetState(), CFlash::StatePlaying);
    host.Play(); // only when stopped
    EXPECT_TRUE(TakeAudio().empty());
}

TEST_F(FlashTest, UpdateStopsAMovieThatHasEnded)
{
    std::unique_ptr<CFlash> host = MakePlayingHost();
    // While the control reports that it is playing, an update costs one IsPlaying call and changes
    // nothing.
    host->Update();
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"IsPlaying"});
    EXPECT_EQ(host->GetState(), CFlash::StatePlaying);

    // From here the control reports the end of the movie, and the next update goes through the
    // same steps as a stop: frame 0, StopPlay and the end of the sound.
    Provider().Switches().isPlaying = false;
    host->Update();
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"IsPlaying", "GotoFrame 0", "StopPlay"}));
    EXPECT_EQ(TakeAudio(), std::vector<std::string>{"Stop 7 0"});
    EXPECT_EQ(host->GetState(), CFlash::StateStopped);
    // A stopped host does not ask the control at all, so further updates leave the journal empty.
    host->Update();
    EXPECT_TRUE(TakeCalls().empty());
}

TEST_F(FlashTest, NestedPausesNeedAsManyResumes)
{
    std::unique_ptr<CFlash> host = MakePlayingHost();
    CFlash::PauseAll(true);
    CFlash::PauseAll(true);
    // Two pauses and one resume leave the nesting at 1. Only the step from 0 to 1 reaches the
    // sound, hence a single "Pause 7 1" for the three calls.
    CFlash::PauseAll(false);
    EXPECT_EQ(host->GetState(), CFlash::StatePaused);
    EXPECT_EQ(host->GetPauseNesting(), 1);
    EXPECT_EQ(TakeAudio(), std::vector<std::string>{"Pause 7 1"});
    EXPECT_FALSE(Control().Playing());
    // The step from 1 to 0 is the one that resumes the movie and its sound.
    CFlash::PauseAll(false);
    EXPECT_EQ(host->GetState(), CFlash::StatePlaying);
    EXPECT_EQ(host->GetPauseNesting(), 0);
    EXPECT_EQ(TakeAudio(), std::vector<std::string>{"Pause 7 0"});
    EXPECT_TRUE(Control().Playing());
    // Resuming more often than pausing keeps the nesting at 0.
    CFlash::PauseAll(false);
    EXPECT_EQ(host->GetPauseNesting(), 0);
    EXPECT_EQ(host->GetState(), CFlash::StatePlaying);
}

TEST_F(FlashTest, AStoppedMovieStaysStoppedThroughPauses)
{
    std::unique_ptr<CFlash> host = MakePlayingHost();
    // The entries of this stop are dropped right after it, so the checks at the end see only what
    // the pause and the resume did.
    host->Stop();
    TakeAudio();
    TakeCalls();
    CFlash::PauseAll(true);
    // The nesting is counted for a stopped host too, but coming back to 0 does not start its movie
    // or its sound.
    EXPECT_EQ(host->GetPauseNesting(), 1);
    CFlash::PauseAll(false);
    EXPECT_EQ(host->GetState(), CFlash::StateStopped);
    EXPECT_TRUE(TakeAudio().empty());
    EXPECT_FALSE(Has(TakeCalls(), "Play"));
}

// The text found in pause_count, and the texts expected after one pause and after the resume that
// follows it.
struct CPauseCountCase {
    std::u16string stored;
    std::u16string paused;
    std::u16string resumed;
};

class FlashPauseCount : public FlashTest, public testing::WithParamInterface<CPauseCountCase> {};

TEST_P(FlashPauseCount, FollowsThePausesAsDecimalText)
{
    std::unique_ptr<CFlash> host = MakePlayingHost();
    // Written straight into the control, as if the movie had set the variable itself, before the
    // host changes it.
    Control().Variables()[u"pause_count"] = GetParam().stored;
    CFlash::PauseAll(true);
    EXPECT_EQ(Control().Variables()[u"pause_count"], GetParam().paused);
    CFlash::PauseAll(false);
    EXPECT_EQ(Control().Variables()[u"pause_count"], GetParam().resumed);
    EXPECT_EQ(host->GetVariable(u"pause_count"), GetParam().resumed);
}

// The host reads the leading whole number of the text, taking 0 where there is none, and writes
// back the plain result. So " 12xyz" is read as 12 and becomes "13", then "12", without its tail.
// A negative count is not raised to 0: "-2" goes to "-1" and back.
INSTANTIATE_TEST_SUITE_P(Cases, FlashPauseCount,
    testing::Values(CPauseCountCase{u"", u"1", u"0"}, CPauseCountCase{u"abc", u"1", u"0"},
        CPauseCountCase{u"7", u"8", u"7"}, CPauseCountCase{u" 12xyz", u"13", u"12"},
        CPauseCountCase{u"-2", u"-1", u"-2"}));

TEST_F(FlashTest, PauseAllWalksEveryHostAndSkipsThoseWithoutAControl)
{
    std::unique_ptr<CFlash> first = MakePlayingHost(u"C:/a.swf");
    // Taken now, because Control() will give the third host's control by the time it is checked.
    CFakeFlashControl& firstControl = Control();
    // Without this interface the next host counts as having no control. The switch is cleared
    // again before the third host, which needs the interface.
    Provider().Switches().missingInterfaces = {"IShockwaveFlash"};
    CFlash without(zj::fs::CPath(u"C:/b.swf"), 8, 4, kSound);
    EXPECT_FALSE(without.HasControl());
    Provider().Switches().missingInterfaces.clear();
    std::unique_ptr<CFlash> second = MakePlayingHost(u"C:/c.swf");
    CFlash::PauseAll(true);
    EXPECT_EQ(first->GetState(), CFlash::StatePaused);
    EXPECT_EQ(second->GetState(), CFlash::StatePaused);
    EXPECT_EQ(without.GetPauseNesting(), 0);
    EXPECT_EQ(firstControl.Variables()[u"pause_count"], u"1");
    EXPECT_EQ(Control().Variables()[u"pause_count"], u"1");
    // The second playing host has handle 8, right after 7, so the host without a control started
    // no sound in between.
    EXPECT_EQ(TakeAudio(), (std::vector<std::string>{"Pause 7 1", "Pause 8 1"}));
}

TEST_F(FlashTest, WithoutAnAudioManagerTheSoundCallsAreSkipped)
{
    // Replaces the fixture's recorder; the destructor still puts back the manager that was there
    // before the test.
    zj::sound::SetAudioManager(nullptr);
    std::unique_ptr<CFlash> host = MakePlayingHost();
    // -1 is the handle of a host without a playing sound. The calls below then take it through
    // pause, resume, stop, play and destruction, which must not reach a manager.
    EXPECT_EQ(host->GetSoundHandle(), -1);
    CFlash::PauseAll(true);
    EXPECT_EQ(host->GetState(), CFlash::StatePaused);
    CFlash::PauseAll(false);
    host->Stop();
    host->Play();
    host.reset();
    EXPECT_TRUE(m_audio.calls.empty());
}

TEST_F(FlashTest, PaintingDrawsTheMovieIntoTheTextureTheRendererDraws)
{
    std::unique_ptr<CFlash> host = MakePlayingHost();
    // Passing true asks for a repaint; false only hands out the texture as it is.
    const std::shared_ptr<CTexture> texture = host->GetTexture(true);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"Draw 1 1 null null null dc null null null"});
    const std::vector<uint32_t> texels = test::TextureTexels(texture->GetSurface()->PeekTexture());
    // 8 x 4 texels make 32. This is an assertion because the loops below index the vector.
    ASSERT_EQ(texels.size(), 32u);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(texels[static_cast<size_t>(y * 8 + x)], CFakeFlashControl::PatternAt(u"C:/movies/m.swf", 0, x, y));
    }

    // The image is placed at (2, 3), so texel (0, 0) of the movie appears at pixel (2, 3) of the
    // frame. The comparison allows each channel to be off by 1.
    const test::CImage frame = DrawFrame([&] {
        m_renderer.DrawImage(texture.get(), {2, 3, 8, 4}, {0, 0, 0, 0}, test::Rgba(255, 255, 255, 255));
    });
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 8; ++x) {
            EXPECT_TRUE(test::NearColor(frame.At(static_cast<uint32_t>(x + 2), static_cast<uint32_t>(y + 3)),
                CFakeFlashControl::PatternAt(u"C:/movies/m.swf", 0, x, y), 1))
                << x << "," << y;
        }
    }
    // The pixel just left of the image keeps the black of the clear, so the image does not start
    // too early.
    EXPECT_EQ(frame.At(1, 3), 0xFF000000u);

    // The next frame of a playing movie is painted on the next redraw only.
    EXPECT_EQ(host->GetTexture(false), texture);
    EXPECT_TRUE(TakeCalls().empty());
    host->GetTexture(true);
    // Index 9 is 1 * 8 + 1, the texel at (1, 1). The third repaint argument of PatternAt's kind
    // has moved from frame 0 to frame 1.
    EXPECT_EQ(test::TextureTexels(texture->GetSurface()->PeekTexture())[9],
        CFakeFlashControl::PatternAt(u"C:/movies/m.swf", 1, 1, 1));
}

TEST_F(FlashTest, PaintingFollowsThePitchOfTheLockedLevel)
{
    // Rows of the locked level now take more than the 8 * 4 = 32 bytes of their pixels. The
    // padding is set before the host creates its texture.
    platform::d3d9test::SetPitchPadding(12);
    std::unique_ptr<CFlash> host = MakePlayingHost();
    const std::shared_ptr<CTexture> texture = host->GetTexture(true);
    ASSERT_NE(texture, nullptr);
    const std::vector<uint32_t> texels = test::TextureTexels(texture->GetSurface()->PeekTexture());
    ASSERT_EQ(texels.size(), 32u);
    // Index 31 is the last texel, (7, 3). An assumed row length of 32 bytes would be wrong by the
    // padding of three rows here, so the error would be largest in this row.
    EXPECT_EQ(texels[3 * 8 + 7], CFakeFlashControl::PatternAt(u"C:/movies/m.swf", 0, 7, 3));
}

TEST_F(FlashTest, WithoutADeviceTextureOrALockNothingIsPainted)
{
    std::unique_ptr<CFlash> host = MakePlayingHost();
    const std::shared_ptr<CTexture> texture = host->GetTexture(false);
    ASSERT_NE(texture, nullptr);
    // Fails just the next lock. The host still returns its texture but must not call Draw, as
    // there is no memory to paint into.
    platform::d3d9test::FailNextCalls(platform::d3d9test::ECall::LockRect, 1, platform::E_FAIL);
    EXPECT_EQ(host->GetTexture(true), texture);
    EXPECT_FALSE(Has(TakeCalls(), "Draw"));

    // Unloading drops the device texture, so the next repaint has to create it again, and that one
    // creation is made to fail. PeekTexture at the end confirms that none was made.
    texture->GetSurface()->Unload();
    platform::d3d9test::FailNextCalls(platform::d3d9test::ECall::CreateTexture, 1, platform::E_OUTOFMEMORY);
    EXPECT_EQ(host->GetTexture(true), texture);
    EXPECT_FALSE(Has(TakeCalls(), "Draw"));
    EXPECT_EQ(texture->GetSurface()->PeekTexture(), nullptr);
}

// An interface the control lacks, whether the host still counts as having a control, and the start
// of the journal entries that must then be absent.
struct CMissingCase {
    const char* interfaceName;
    bool hasControl;
    const char* absentCall;
};

class FlashMissingInterface : public FlashTest, public testing::WithParamInterface<CMissingCase> {};

TEST_P(FlashMissingInterface, IsLeftAbsentAndItsUsesSkipped)
{
    Provider().Switches().missingInterfaces = {GetParam().interfaceName};
    {
        CFlash host(zj::fs::CPath(u"C:/m.swf"), 8, 4, kSound);
        EXPECT_EQ(host.HasControl(), GetParam().hasControl);
        // These calls reach the painting, the end-of-movie check and the pause handling, so each
        // use of a missing interface gets its chance to go wrong.
        host.GetTexture(true);
        host.Update();
        CFlash::PauseAll(true);
        CFlash::PauseAll(false);
        // The object was created in these cases, so the site and the sink exist even where
        // HasControl is false. After a failed creation the count is 0.
        EXPECT_EQ(host.GetBackReferenceCount(), 2);
    }
    const std::vector<std::string> calls = TakeCalls();
    EXPECT_FALSE(Has(calls, GetParam().absentCall));
    // The control is closed on destruction in each case, also when the host reported none.
    EXPECT_TRUE(Has(calls, "Close 1"));
    // Drops the provider's own references. A control still alive afterwards would be held by a
    // reference the host did not give back.
    Provider().ReleaseControls();
    EXPECT_EQ(Provider().ControlsAlive(), 0);
}

// Only IShockwaveFlash is essential to HasControl. Its prefix "put_" covers put_WMode,
// put_ScaleMode and put_Movie at once.
INSTANTIATE_TEST_SUITE_P(Cases, FlashMissingInterface,
    testing::Values(CMissingCase{"IShockwaveFlash", false, "put_"}, CMissingCase{"IViewObject", true, "Draw"},
        CMissingCase{"IOleInPlaceObjectWindowless", true, "SetObjectRects"},
        CMissingCase{"IConnectionPointContainer", true, "Advise"}),
    [](const auto& info) { return std::string(info.param.interfaceName); });

// Each site method and its answer; nothing is forwarded anywhere.
struct CSiteCase {
    const char* name;
    // Receives both interfaces of the same site, because methods such as SaveObject belong to
    // IOleClientSite and the others to the windowless in-place site.
    std::function<platform::HRESULT(platform::IOleInPlaceSiteWindowless&, platform::IOleClientSite&)> call;
    platform::HRESULT answer;
};

class FlashSiteAnswers : public FlashTest, public testing::WithParamInterface<CSiteCase> {};

TEST_P(FlashSiteAnswers, AreTheFixedOnes)
{
    CFlash host(zj::fs::CPath(), 0, 0, kNoSound);
    platform::IOleClientSite* client = Control().ClientSite();
    ASSERT_NE(client, nullptr);
    void* found = nullptr;
    // This adds a reference, given back at the end. The check in between is an expectation, so a
    // wrong answer does not skip the release.
    ASSERT_EQ(client->QueryInterface(platform::IID_IOleInPlaceSiteWindowless, &found), platform::S_OK);
    auto* site = static_cast<platform::IOleInPlaceSiteWindowless*>(found);
    EXPECT_EQ(GetParam().call(*site, *client), GetParam().answer);
    site->Release();
}

using platform::E_FAIL;
using platform::E_INVALIDARG;
using platform::E_NOINTERFACE;
using platform::E_NOTIMPL;
using platform::S_FALSE;
using platform::S_OK;
using Site = platform::IOleInPlaceSiteWindowless;
using Client = platform::IOleClientSite;

INSTANTIATE_TEST_SUITE_P(Methods, FlashSiteAnswers,
    testing::Values(
        CSiteCase{"GetWindow",
            [](Site& s, Client&) {
                platform::HWND window = nullptr;
                return s.GetWindow(&window);
            },
            E_FAIL},
        CSiteCase{"GetWindowContext",
            [](Site& s, Client&) {
                // The rectangle is filled beforehand to show that the site leaves it alone. If its
                // left or bottom changed, the lambda would return E_FAIL and miss the expected
                // S_OK.
                platform::RECT position{1, 2, 3, 4};
                const platform::HRESULT result = s.GetWindowContext(nullptr, nullptr, &position, nullptr, nullptr);
                return position.left == 1 && position.bottom == 4 ? result : E_FAIL;
            },
            S_OK},
        CSiteCase{"CanInPlaceActivate", [](Site& s, Client&) { return s.CanInPlaceActivate(); }, S_OK},
        CSiteCase{"OnInPlaceActivate", [](Site& s, Client&) { return s.OnInPlaceActivate(); }, S_OK},
        CSiteCase{"OnUIActivate", [](Site& s, Client&) { return s.OnUIActivate(); }, S_OK},
        CSiteCase{"OnUIDeactivate", [](Site& s, Client&) { return s.OnUIDeactivate(0); }, S_OK},
        CSiteCase{"OnInPlaceDeactivate", [](Site& s, Client&) { return s.OnInPlaceDeactivate(); }, S_OK},
        CSiteCase{"DiscardUndoState", [](Site& s, Client&) { return s.DiscardUndoState(); }, S_OK},
        CSiteCase{"DeactivateAndUndo", [](Site& s, Client&) { return s.DeactivateAndUndo(); }, S_OK},
        CSiteCase{"OnPosRectChange", [](Site& s, Client&) { return s.OnPosRectChange(nullptr); }, S_OK},
        CSiteCase{"OnInPlaceActivateEx", [](Site& s, Client&) { return s.OnInPlaceActivateEx(nullptr, 0); }, S_OK},
        CSiteCase{"OnInPlaceDeactivateEx", [](Site& s, Client&) { return s.OnInPlaceDeactivateEx(1); },
            S_OK},
        CSiteCase{"CanWindowlessActivate", [](Site& s, Client&) { return s.CanWindowlessActivate(); }, S_OK},
        CSiteCase{"ContextSensitiveHelp", [](Site& s, Client&) { return s.ContextSensitiveHelp(1); },
            S_OK},
        CSiteCase{"Scroll", [](Site& s, Client&) { return s.Scroll({3, 4}); }, S_OK},
        CSiteCase{"SetFocus", [](Site& s, Client&) { return s.SetFocus(1); }, S_OK},
        CSiteCase{"InvalidateRect", [](Site& s, Client&) { return s.InvalidateRect(nullptr, 1); }, S_OK},
        CSiteCase{"InvalidateRgn", [](Site& s, Client&) { return s.InvalidateRgn(nullptr, 1); }, S_OK},
        CSiteCase{"ScrollRect", [](Site& s, Client&) { return s.ScrollRect(1, 1, nullptr, nullptr); }, S_OK},
        CSiteCase{"RequestUIActivate", [](Site& s, Client&) { return s.RequestUIActivate(); }, S_FALSE},
        CSiteCase{"GetCapture", [](Site& s, Client&) { return s.GetCapture(); }, S_FALSE},
        CSiteCase{"SetCapture", [](Site& s, Client&) { return s.SetCapture(1); }, S_FALSE},
        CSiteCase{"OnDefWindowMessage", [](Site& s, Client&) { return s.OnDefWindowMessage(0x200, 0, 0, nullptr); },
            S_FALSE},
        CSiteCase{"GetFocus", [](Site& s, Client&) { return s.GetFocus(); }, S_OK},
        CSiteCase{"GetDC",
            [](Site& s, Client&) {
                // The pointer is valid, so E_INVALIDARG is the fixed answer here and not a
                // reaction to a null argument.
                platform::HDC dc = nullptr;
                return s.GetDC(nullptr, 0, &dc);
            },
            E_INVALIDARG},
        CSiteCase{"ReleaseDC", [](Site& s, Client&) { return s.ReleaseDC(nullptr); }, E_INVALIDARG},
        CSiteCase{"AdjustRect",
            [](Site& s, Client&) {
                // With a rectangle the call succeeds; the next case passes null and expects
                // E_INVALIDARG.
                platform::RECT rect{0, 0, 5, 5};
                return s.AdjustRect(&rect);
            },
            S_OK},
        CSiteCase{"AdjustRectWithoutRect", [](Site& s, Client&) { return s.AdjustRect(nullptr); }, E_INVALIDARG},
        CSiteCase{"SaveObject", [](Site&, Client& c) { return c.SaveObject(); }, S_OK},
        CSiteCase{"GetMoniker",
            [](Site&, Client& c) {
                // The made-up address is never dereferenced. It shows whether the site sets the
                // pointer to null: if not, the lambda returns S_OK, which does not match
                // E_NOTIMPL.
                auto* moniker = reinterpret_cast<platform::IMoniker*>(std::uintptr_t{0x10});
                const platform::HRESULT result = c.GetMoniker(0, 0, &moniker);
                return moniker == nullptr ? result : S_OK;
            },
            E_NOTIMPL},
        CSiteCase{"GetContainer", [](Site&, Client& c) { return c.GetContainer(nullptr); }, E_NOINTERFACE},
        CSiteCase{"ShowObject", [](Site&, Client& c) { return c.ShowObject(); }, E_NOTIMPL},
        CSiteCase{"OnShowWindow", [](Site&, Client& c) { return c.OnShowWindow(1); }, E_NOTIMPL},
        CSiteCase{"RequestNewObjectLayout", [](Site&, Client& c) { return c.RequestNewObjectLayout(); }, E_NOTIMPL}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FlashTest, TheSiteAnswersItsInterfacesAndNoOthers)
{
    CFlash host(zj::fs::CPath(), 0, 0, kNoSound);
    platform::IOleClientSite* client = Control().ClientSite();
    ASSERT_NE(client, nullptr);
    void* site = nullptr;
    // This pointer is the one the loop compares with, and its reference is held until the last
    // line of the test.
    ASSERT_EQ(client->QueryInterface(platform::IID_IOleInPlaceSiteWindowless, &site), S_OK);
    for (const platform::IID& id : {platform::IID_IUnknown, platform::IID_IOleWindow, platform::IID_IOleInPlaceSite,
             platform::IID_IOleInPlaceSiteEx, platform::IID_IOleInPlaceSiteWindowless,
             platform::DIID__IShockwaveFlashEvents}) {
        void* found = nullptr;
        EXPECT_EQ(client->QueryInterface(id, &found), S_OK) << platform::GuidToString(id);
        EXPECT_EQ(found, site);
        static_cast<platform::IComUnknown*>(found)->Release();
    }
    // IOleClientSite lives at a different address of the same object, so asking for it from the
    // in-place side must lead back to the client pointer. The release below balances this query.
    void* second = nullptr;
    EXPECT_EQ(static_cast<Site*>(site)->QueryInterface(platform::IID_IOleClientSite, &second), S_OK);
    EXPECT_EQ(second, static_cast<void*>(client));
    client->Release();
    for (const platform::IID& id : {platform::IID_IDispatch, platform::IID_IViewObject, platform::IID_IOleObject}) {
        // Starts as something other than null, so the check shows that a refusal clears the
        // pointer. The site refuses with E_NOTIMPL, while the sink answers E_NOINTERFACE.
        void* found = reinterpret_cast<void*>(std::uintptr_t{1});
        EXPECT_EQ(client->QueryInterface(id, &found), E_NOTIMPL);
        EXPECT_EQ(found, nullptr);
    }
    EXPECT_EQ(client->QueryInterface(platform::IID_IUnknown, nullptr), platform::E_POINTER);
    static_cast<Site*>(site)->Release();
}

TEST_F(FlashTest, TheSinkTakesTheKnownEventsAndNothingElse)
{
    CFlash host(zj::fs::CPath(), 0, 0, kNoSound);
    platform::IComUnknown* advised = Control().AdvisedSink();
    ASSERT_NE(advised, nullptr);
    // The same pointer answers for these three interfaces, and each success is balanced by a
    // release so that the sink's count stays as it was.
    for (const platform::IID& id : {platform::IID_IUnknown, platform::IID_IDispatch, platform::DIID__IShockwaveFlashEvents}) {
        void* found = nullptr;
        EXPECT_EQ(advised->QueryInterface(id, &found), S_OK);
        EXPECT_EQ(found, static_cast<void*>(advised));
        advised->Release();
    }
    void* none = nullptr;
    EXPECT_EQ(advised->QueryInterface(platform::IID_IOleClientSite, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);

    auto* sink = static_cast<platform::IDispatch*>(advised);
    // Three ids are accepted, one of them negative. 151 lies right next to the accepted 150, so a
    // range check in place of exact ids would be noticed.
    const std::pair<platform::DISPID, platform::HRESULT> events[] = {{150, S_OK}, {1958, S_OK}, {-609, S_OK},
        {1, platform::DISP_E_MEMBERNOTFOUND}, {151, platform::DISP_E_MEMBERNOTFOUND}};
    for (const auto& [id, answer] : events) {
        platform::DISPPARAMS parameters{nullptr, nullptr, 0, 0};
        EXPECT_EQ(sink->Invoke(id, platform::IID_IUnknown, 0, 1, &parameters, nullptr, nullptr, nullptr), answer) << id;
    }
    // The remaining IDispatch methods are not offered; they answer E_NOTIMPL whatever they are
    // given.
    platform::UINT count = 5;
    EXPECT_EQ(sink->GetTypeInfoCount(&count), E_NOTIMPL);
    platform::ITypeInfo* info = nullptr;
    EXPECT_EQ(sink->GetTypeInfo(0, 0, &info), E_NOTIMPL);
    platform::DISPID dispatchId = 0;
    EXPECT_EQ(sink->GetIDsOfNames(platform::IID_IUnknown, nullptr, 0, 0, &dispatchId), E_NOTIMPL);
}

TEST_F(FlashTest, DestructionReleasesInItsOrderAndStopsTheCompanionSound)
{
    auto host = std::make_unique<CFlash>(zj::fs::CPath(u"C:/m.swf"), 8, 4, kSound);
    // Needed because reset() clears the unique_ptr before it runs the destructor, so the callback
    // cannot reach the host through it.
    CFlash* raw = host.get();
    const platform::DWORD cookie = Control().Cookie();
    TakeCalls();
    TakeAudio();
    // Switched on after creation, so that only the releases of the destruction enter the journal.
    Provider().Switches().recordReferences = true;
    // What the host looks like at each step.
    std::vector<std::string> seen;
    // Runs inside each provider call and so samples the host halfway through its destructor, which
    // an ordinary check after the reset could not do.
    Provider().Record().onCall = [&](const std::string& call) {
        const bool listed = std::count(CFlash::GetHosts().begin(), CFlash::GetHosts().end(), raw) == 1;
        seen.push_back(call + " | texture " + std::to_string(raw->GetTexture(false) != nullptr) + " refs " +
                       std::to_string(raw->GetBackReferenceCount()) + " listed " + std::to_string(listed) +
                       " audio " + std::to_string(m_audio.calls.size()));
    };
    host.reset();
    // The callback refers to locals of this test and to a host that is gone, so it is removed
    // before the provider is used again.
    Provider().Record().onCall = nullptr;
    // The number after Release is the count left. The texture is gone and the sound stopped before
    // the first release. The back references go from 2 to 1 after Unadvise and to 0 after the last
    // release, and the host leaves the list before the module is freed.
    EXPECT_EQ(seen, (std::vector<std::string>{"Release 4 | texture 0 refs 2 listed 1 audio 1",
                        "Release 3 | texture 0 refs 2 listed 1 audio 1", "Release 2 | texture 0 refs 2 listed 1 audio 1",
                        "Unadvise " + std::to_string(cookie) + " | texture 0 refs 2 listed 1 audio 1",
                        "Close 1 | texture 0 refs 1 listed 1 audio 1", "Release 1 | texture 0 refs 1 listed 1 audio 1",
                        "FreeModule | texture 0 refs 0 listed 0 audio 1"}));
    EXPECT_EQ(TakeAudio(), std::vector<std::string>{"Stop 7 0"});
    // Only the provider's own reference is left.
    EXPECT_EQ(Control().RefCount(), 1u);
    EXPECT_EQ(Control().ClientSite(), nullptr);
    EXPECT_EQ(Provider().ModulesLoaded(), 0);
    EXPECT_TRUE(CFlash::GetHosts().empty());
}

// The count of a thread of its own, so that the test's thread keeps its own.
TEST_F(FlashTest, AHostKeepsTheThreadsComInitialisationBalanced)
{
    // Written by the thread and read only after join(), so no lock is needed.
    std::vector<platform::HRESULT> results;
    std::thread([&] {
        {
            CFlash host(zj::fs::CPath(), 0, 0, kNoSound);
            // S_FALSE means that COM was already initialised on this thread, which was the host's
            // doing. The call still counts, so it is undone at once.
            results.push_back(platform::CoInitialize(nullptr));
            platform::CoUninitialize();
        }
        // S_OK means that this is the thread's first open initialisation again, so the host has
        // undone its own.
        results.push_back(platform::CoInitialize(nullptr));
        platform::CoUninitialize();
    }).join();
    EXPECT_EQ(results, (std::vector<platform::HRESULT>{platform::S_FALSE, platform::S_OK}));
}

TEST_F(FlashTest, APausedHostStopsItsSoundWhenDestroyedAndAStoppedOneDoesNot)
{
    std::unique_ptr<CFlash> paused = MakePlayingHost();
    CFlash::PauseAll(true);
    TakeAudio();
    // A paused sound still exists in the audio manager, so the host must stop it when it goes.
    paused.reset();
    EXPECT_EQ(TakeAudio(), std::vector<std::string>{"Stop 7 0"});

    std::unique_ptr<CFlash> stopped = MakePlayingHost();
    stopped->Stop();
    TakeAudio();
    // Stop() has already ended this host's sound, so the destructor must not send a second Stop
    // for the old handle.
    stopped.reset();
    EXPECT_TRUE(TakeAudio().empty());
}

TEST_F(FlashTest, ASiteKeptPastItsHostTouchesNothingOfIt)
{
    // Makes the control hold on to its site after Close, so that the site outlives the host.
    Provider().Switches().keepSiteAfterClose = true;
    std::optional<CFlash> host;
    host.emplace(zj::fs::CPath(u"C:/m.swf"), 8, 4, kSound);
    CFlash* raw = &*host;
    // Starts at -1, so the 0 expected below also proves that FreeModule was called and seen. The
    // count is read inside the destructor, while the host can still answer.
    int32_t refsAtFree = -1;
    Provider().Record().onCall = [&](const std::string& call) {
        if (call == "FreeModule")
            refsAtFree = raw->GetBackReferenceCount();
    };
    host.reset();
    Provider().Record().onCall = nullptr;
    // The site gives up its back reference even though the control still holds the site itself.
    EXPECT_EQ(refsAtFree, 0);
    platform::IOleClientSite* site = Control().ClientSite();
    ASSERT_NE(site, nullptr);
    // Late calls and the last release reach only the site itself.
    EXPECT_EQ(site->SaveObject(), S_OK);
    void* found = nullptr;
    EXPECT_EQ(site->QueryInterface(platform::IID_IOleInPlaceSite, &found), S_OK);
    static_cast<platform::IComUnknown*>(found)->Release();
    // Lets go of the control and with it of the site, whose last release now happens long after
    // the host has gone.
    Provider().ReleaseControls();
    EXPECT_EQ(Provider().ControlsAlive(), 0);
}

} // namespace
} // namespace zj::graphics
