/*
 * Gives the application tests a program folder, a settings file, a log reader and a fixture. The
 * global environment moves the whole test process into a temporary folder before the first test,
 * and the settings and log paths are built on that folder. For each test, SetUp installs the
 * window backend and recording hooks, Create or OpenWindow builds the application and its shell,
 * and TearDown takes them apart in reverse.
 */
#include "AppTestSupport.h"

#include "TestFolder.h"

#include "engine/graphics/Renderer.h"
#include "engine/sound/openal/AudioManager.h"

#include <cstdlib>

namespace apptest {

namespace fs = std::filesystem;

namespace {

// A program folder below the build tree, as the current folder, with the user data and
// temporary folders inside it.
class CProgramFolderEnvironment : public testing::Environment {
public:
    void SetUp() override
    {
        Folder() = MakeTestFolder("engine-app", "program");
        // A failed assertion returns from SetUp here, before the current folder and the
        // environment variables are touched.
        ASSERT_FALSE(Folder().empty());
        fs::current_path(Folder());
        setenv("XDG_DATA_HOME", (Folder() / "data").c_str(), 1);
        setenv("TMPDIR", (Folder() / "tmp").c_str(), 1);
        unsetenv("XDG_RUNTIME_DIR");
        // The applications' sound plays on OpenAL Soft's null output, whatever the machine has.
        setenv("ALSOFT_DRIVERS", "null", 1);
    }

    void TearDown() override
    {
        std::error_code ignored;
        // The process leaves the folder before it is removed, since some systems refuse to delete
        // a current folder. Errors are collected and dropped, so cleaning up cannot throw.
        fs::current_path(Folder().parent_path(), ignored);
        fs::remove_all(Folder(), ignored);
    }

    // A static inside a function is created on first use, so it does not depend on the
    // initialisation order of other globals.
    static fs::path& Folder()
    {
        static fs::path folder;
        return folder;
    }
};

// GoogleTest owns the environment and deletes it. The variable exists to make the registration run
// before main.
[[maybe_unused]] const testing::Environment* const kEnvironment =
    testing::AddGlobalTestEnvironment(new CProgramFolderEnvironment);

} // namespace

fs::path ProgramFolder()
{
    return CProgramFolderEnvironment::Folder();
}

void WriteSettings(const std::string& extra)
{
    // The text of extra lands inside the settings element, so it must be written as attributes.
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // next call.
    std::ofstream(ProgramFolder() / "game.xml") << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                                   "<settings company=\"Co\" product=\"Product\" version=\"203\" "
                                                << extra << "/>\n";
    zj::core::DestroyAppSettings();
}

std::string CLogTail::ReadAll()
{
    // Flushed first, so that lines still in the log's buffer are in the file when it is read.
    zj::core::GetLog().Flush();
    std::ifstream in(ProgramFolder() / "data" / "Co" / "Product" / "log.zjlog", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<long> CLogTail::Positions(const std::vector<std::string>& texts) const
{
    const std::string text = Text();
    std::vector<long> positions;
    for (const std::string& wanted : texts) {
        // Each search starts at the beginning, so the positions show the order of first
        // occurrences; -1 stands for a missing text.
        const size_t found = text.find(wanted);
        positions.push_back(found == std::string::npos ? -1 : static_cast<long>(found));
    }
    return positions;
}

void CTestApp::Render(zj::graphics::CRenderer& renderer)
{
    ++renders;
    if (fillEverything) {
        const zj::misc::CVector2 corners[4] = {{-4000, -4000}, {4000, -4000}, {4000, 4000}, {-4000, 4000}};
        renderer.FillQuad(corners, zj::graphics::CColor(0xFFFFFFFFu));
    }
    zj::core::CApplication::Render(renderer);
}

void CAppTest::SetUp()
{
    WriteSettings();
    platform::window::SetWindowBackend(&backend);
    backend.SetDisplayModes({{800, 600, 60, platform::D3DFMT_X8R8G8B8}, {1024, 768, 60, platform::D3DFMT_X8R8G8B8},
        {1280, 1024, 60, platform::D3DFMT_X8R8G8B8}});
    // The hooks start from their defaults, then record into this fixture. They capture it by
    // pointer, so TearDown must replace them before it goes.
    zj::core::CAppHooks& hooks = zj::core::GetAppHooks();
    hooks = zj::core::CAppHooks();
    hooks.sleep = [this](uint32_t milliseconds) { sleeps.push_back(milliseconds); };
    hooks.trace = [this](const char* step) { trace.emplace_back(step); };
    hooks.pauseAllFlash = [this](bool pause) { (pause ? flashPauses : flashResumes)++; };
}

void CAppTest::TearDown()
{
    // Goes first, while the backend and the hooks that the destructors may use are still in place.
    Destroy();
    zj::core::GetAppHooks() = zj::core::CAppHooks();
    platform::window::SetWindowBackend(nullptr);
}

void CAppTest::Create(bool init, bool resizable)
{
    // The application comes first because the shell's base class takes its pointer on
    // construction.
    app = std::make_unique<CTestApp>();
    shell = std::make_unique<CTestShell>(resizable);
    app->SetSystemIntegration(shell.get());
    zj::sound::SetAudioManager(&audio);
    if (init) {
        ASSERT_TRUE(app->Init());
    }
}

void CAppTest::OpenWindow(uint32_t width, uint32_t height)
{
    Create();
    // Set before the mode change, which uses the design size to fit a window that is too large.
    app->GetRenderer().SetSourceSize(1024, 768);
    app->ChangeScreenMode(false, true, width, height);
    ASSERT_NE(Window(), nullptr);
    // The messages of the opening are used up and the records cleared, so a test sees only what it
    // causes itself.
    Drain();
    app->calls.clear();
    app->renders = 0;
    shell->defaults.clear();
    trace.clear();
}

void CAppTest::Destroy()
{
    // The application holds a plain pointer to the shell, so it is destroyed first.
    app.reset();
    shell.reset();
}

void CAppTest::Drain()
{
    platform::MSG message{};
    while (platform::PeekMessageW(&message, nullptr, 0, 0, platform::PM_REMOVE))
        platform::DispatchMessageW(&message);
}

} // namespace apptest
