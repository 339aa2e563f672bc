/*
 * Takes a list of logos one by one through fade-in, hold and fade-out, then asks the scene manager
 * for the start scene. Each Update moves a private clock by a capped step, lets AdvancePhases
 * change the state, and acts on the state that results. Phase times are measured on that clock
 * from m_phaseStart, and StartNextImage sets both back to 0 for each logo.
 */
#include "game/ui/SplashWindow.h"

#include "engine/core/Color.h"
#include "engine/core/Log.h"
#include "engine/core/TimeManager.h"
#include "engine/res/KeyStringValue.h"
#include "game/app/ApplicationLink.h"
#include "game/app/ConfigManager.h"
#include "game/app/GameAccessors.h"
#include "game/app/SceneManager.h"
#include "game/ui/ConfiguredTime.h"
#include "game/ui/Image.h"

#include <string>

namespace game {

namespace {

const zj::core::CKeyStringStorage<88> kLayout("splash_window");
const zj::core::CKeyStringStorage<88> kLogo("logo");
const char* const kConfigFile = "project/splash.config";
const char16_t* const kConfigPath = u"project/splash.config";
// No frame moves the splash clock further, so a long (loading) frame cuts no phase short.
constexpr int32_t kMaxFrameStep = 50;

} // namespace

CSplashWindow::CSplashWindow() : ui::CWindow(kLayout)
{
    ReadConfig();
    m_logo = dynamic_cast<ui::CImage*>(FindTypedChild(kLogo, false));
    // The sequence still runs without the logo, since each use of it is guarded.
    if (!m_logo)
        zj::core::GetLog().Write("game", 3, "CSplashWindow: widget \"logo\" is missing");
}

CSplashWindow::~CSplashWindow()
{
    g_splash_shown_flag = true;
}

void CSplashWindow::ReadConfig()
{
    std::string text;
    // On failure the three durations stay 0.
    if (!ReadProjectFile(kConfigPath, &text, Value::kMaxJsonBytes)) {
        DebugPrint("Can't load file: \"%s\"", kConfigFile);
        return;
    }
    m_config = Value::FromJson(text);
    const Value& times = m_config["config"];
    m_fadeIn = ui::ConfiguredMilliseconds(times["fade_in"], "fade_in");
    m_show = ui::ConfiguredMilliseconds(times["show"], "show");
    m_fadeOut = ui::ConfiguredMilliseconds(times["fade_out"], "fade_out");
    DebugPrint("Splash count:%d, fade id:%d, fade out:%d show:%d", static_cast<int>(m_config["list"].AsList().size()),
        m_fadeIn, m_fadeOut, m_show);
}

void CSplashWindow::Update()
{
    const int32_t now = zj::core::GetTimeManager().GetTime();
    ui::CWindow::Update();
    if (m_state == kFinished)
        return;
    int32_t step = now - m_lastTime;
    // A 400 ms frame adds only 50. m_lastTime still takes the full time, so the excess is dropped
    // and not caught up later. The first Update, which counts from 0, is capped in the same way.
    if (step > kMaxFrameStep)
        step = kMaxFrameStep;
    m_splashClock += step;
    m_lastTime = now;
    const int32_t elapsed = m_splashClock - m_phaseStart;
    AdvancePhases(elapsed);
    // Tested after AdvancePhases, so the end of the last fade-out switches scene in the same
    // frame, and an empty list does so on the first Update. The finished state keeps the switch
    // from being requested again.
    if (m_state == kNextImage && m_nextIndex == static_cast<int32_t>(m_config["list"].AsList().size())) {
        if (CSceneManager* scenes = GetSceneManager())
            scenes->SwitchToScene(CSceneManager::kSceneStart, Value());
        m_state = kFinished;
        return;
    }
    switch (m_state) {
    case kNextImage:
        StartNextImage();
        break;
    case kFadingIn:
        // Measured again, because AdvancePhases may have moved m_phaseStart since elapsed was
        // taken.
        SetLogoAlpha(FadeInAlpha(m_splashClock - m_phaseStart));
        break;
    case kFadingOut:
        SetLogoAlpha(FadeOutAlpha(m_splashClock - m_phaseStart));
        break;
    case kHolding:
        SetLogoAlpha(255);
        break;
    default:
        break;
    }
}

void CSplashWindow::AdvancePhases(int32_t elapsed)
{
    // The phase start moves by the phase's length, not to the current time, so the overshoot
    // counts towards the next phase. With a fade-in of 500 and 520 elapsed, the hold begins with
    // 20 already spent. The checks follow the playing order, so short phases can pass in a single
    // call.
    if (m_state == kFadingIn && elapsed > m_fadeIn) {
        m_state = kHolding;
        m_phaseStart += m_fadeIn;
        elapsed -= m_fadeIn;
    }
    if (m_state == kHolding && elapsed > m_show) {
        m_phaseStart += m_show;
        m_state = kFadingOut;
        elapsed = m_splashClock - m_phaseStart;
    }
    if (m_state == kFadingOut && elapsed > m_fadeOut) {
        m_phaseStart += m_fadeOut;
        m_state = kNextImage;
    }
}

void CSplashWindow::StartNextImage()
{
    // Update has already ruled out an index equal to the list's size. Counting up here lets that
    // test succeed once the last logo has faded out.
    const std::string& id = m_config["list"][m_nextIndex].AsString();
    ++m_nextIndex;
    if (m_logo) {
        m_logo->SetImage(zj::res::MakeKey(id));
        // Read after SetImage so that it is the new logo's size. A 400 by 200 logo in an 800 by
        // 600 window goes to (200, 200).
        const zj::graphics::CPixelSize size = m_logo->GetImage().GetSize();
        const zj::gui::CVector2 window = GetSize();
        const float width = static_cast<float>(size.width);
        const float height = static_cast<float>(size.height);
        m_logo->SetPositionXY((window.x - width) * 0.5f, (window.y - height) * 0.5f);
        m_logo->SetSize(width, height);
    }
    SetLogoAlpha(0);
    m_state = kFadingIn;
    m_phaseStart = 0;
    m_splashClock = 0;
}

void CSplashWindow::SetLogoAlpha(int32_t alpha)
{
    if (!m_logo)
        return;
    zj::graphics::CColor colour(0xFFFFFFFFu);
    colour.a = static_cast<int16_t>(alpha);
    m_logo->SetColor(colour);
}

// A fade of no time is over at once: fully shown while fading in.
int32_t CSplashWindow::FadeInAlpha(int32_t elapsed) const
{
    if (m_fadeIn <= 0)
        return 255;
    // AdvancePhases leaves this phase once elapsed exceeds m_fadeIn, so the result does not pass
    // 255. At 125 of 500 it is 63.
    return static_cast<int32_t>(static_cast<float>(elapsed) * 255.0f / static_cast<float>(m_fadeIn));
}

// ... and gone while fading out.
int32_t CSplashWindow::FadeOutAlpha(int32_t elapsed) const
{
    if (m_fadeOut <= 0)
        return 0;
    // The mirror of the fade-in: 125 of 500 gives 191, and the full time gives 0.
    return static_cast<int32_t>((1.0f - static_cast<float>(elapsed) / static_cast<float>(m_fadeOut)) * 255.0f);
}

} // namespace game
