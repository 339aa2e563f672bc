/*
 * Builds a game application around a shell of its own and turns what happens to it into text that
 * a test can compare. The shell is handed to the engine in the constructor and has to stay alive
 * until the engine is shut down. The recording receiver and window append to a vector passed by
 * reference, so several of them can share one record that shows the order between them; it must
 * outlive them all.
 */
#include "game/app/testing/TestGameApplication.h"

#include "engine/core/GlobalKeys.h"
#include "engine/res/KeyStringValue.h"
#include "game/app/Value.h"

#include <cstdio>

namespace game::test {

CTestGameApplication::CTestGameApplication() : CTestGameApplication(zj::core::kDefaultProfileName, true)
{
}

CTestGameApplication::CTestGameApplication(const zj::core::CKeyString& profile, bool liveProfile)
    : CGameApplication(profile, liveProfile), m_shell(std::make_unique<CTestShell>())
{
    SetSystemIntegration(m_shell.get());
}

// The engine is shut down while the shell still exists.
CTestGameApplication::~CTestGameApplication()
{
    // The shell is a member and goes right after this body, before the base class destructor runs,
    // so leaving the shutdown to the base would be too late.
    Shutdown();
}

void CTestGameApplication::DebugLog(const char* format, va_list args)
{
    char line[2048];
    // A longer line is cut to 2047 characters and still terminated.
    std::vsnprintf(line, sizeof line, format, args);
    debugLines.emplace_back(line);
}

bool CTestGameApplication::ChangeScreenMode(bool fullscreen, bool colorFlag, uint32_t width, uint32_t height)
{
    // Recorded before the engine is asked, so a refused mode is in the list too. The flags print
    // as digits: (false, true, 200, 150) gives "0 1 200x150".
    screenModes.push_back(std::to_string(fullscreen) + " " + std::to_string(colorFlag) + " " + std::to_string(width) +
        "x" + std::to_string(height));
    return CGameApplication::ChangeScreenMode(fullscreen, colorFlag, width, height);
}

CRecordingReceiver::CRecordingReceiver(std::string name, std::vector<std::string>& record)
    : m_name(std::move(name)), m_record(record)
{
    if (CGameApplication* application = CGameApplication::GetInstance())
        application->AddEventReceiver(this);
}

CRecordingReceiver::~CRecordingReceiver()
{
    // The application may already be gone when the receiver is destroyed; then there is nothing to
    // leave.
    if (CGameApplication* application = CGameApplication::GetInstance())
        application->RemoveEventReceiver(this);
}

void CRecordingReceiver::ReceiveEvent(const Value& event)
{
    m_record.push_back(m_name + " " + event["id"].AsString());
}

CRecordingWindow::CRecordingWindow(const std::string& name, std::vector<std::string>& record, bool* destroyed)
    : ui::CWindow(zj::res::MakeKey(name)), m_record(record), m_destroyed(destroyed)
{
}

CRecordingWindow::~CRecordingWindow()
{
    if (m_destroyed)
        *m_destroyed = true;
}

void CRecordingWindow::Show()
{
    ui::CWindow::Show();
    m_record.push_back(std::string(GetName().GetText()) + " shown");
}

void CRecordingWindow::OnBack()
{
    // Recorded before the base class acts, so this line comes ahead of anything that its handling
    // adds to the record.
    m_record.push_back(std::string(GetName().GetText()) + " back");
    ui::CWindow::OnBack();
}

} // namespace game::test
