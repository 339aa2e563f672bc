#include "game/app/CountdownLabel.h"

#include "game/app/FrameTime.h"
#include "game/ui/TextFormat.h"

#include <utility>

namespace game::helpers {

namespace {

// Whole seconds, through a float as the countdown has always computed them.
int WholeSeconds(unsigned int milliseconds)
{
    return static_cast<int>(static_cast<float>(milliseconds) * 0.001f);
}

} // namespace

CCountdownLabel::CCountdownLabel(zj::misc::CRefPtr<zj::gui::CLabelWidget> label, unsigned int milliseconds,
    Callback onZero)
    : m_label(std::move(label)), m_onZero(std::move(onZero)), m_remaining(milliseconds), m_shownSeconds(0)
{
    Show(WholeSeconds(m_remaining));
}

void CCountdownLabel::Show(int seconds)
{
    m_shownSeconds = seconds;
    if (m_label)
        m_label->SetText(FormatTime(seconds, true));
}

void CCountdownLabel::Update()
{
    int32_t frameTime = 0;
    if (!GetFrameTime(&frameTime))
        return;
    const unsigned int elapsed = frameTime > 0 ? static_cast<unsigned int>(frameTime) : 0u;
    m_remaining = elapsed >= m_remaining ? 0u : m_remaining - elapsed;
    const int seconds = WholeSeconds(m_remaining);
    if (seconds != m_shownSeconds)
        Show(seconds);
    if (m_remaining == 0 && m_onZero) {
        // The function may discard this countdown: nothing of it is touched afterwards.
        const Callback onZero = m_onZero;
        onZero();
    }
}

} // namespace game::helpers
