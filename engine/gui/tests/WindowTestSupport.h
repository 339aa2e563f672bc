/*
 * Turns the route of an input event into text that a test can compare as a whole. The widgets end
 * the route: for input they log and answer with their consume flag, without calling the base. The
 * windows log first and then let the real base class act, so entries appear in the order in which
 * the input travels from owner to child. The objects of a test share one log through raw pointers,
 * so the log has to outlive them.
 */
#pragma once

// Windows and widgets for the window tests that write what reaches them into one log:
// "<name> <event> <x>,<y> <pass>" for pointer events, "<name> key <code> <pass>" for keys.
#include "engine/gui/BaseWindow.h"
#include "engine/gui/Widget.h"
#include "engine/gui/Window.h"
#include "engine/res/KeyStringValue.h"

#include <string>
#include <vector>

namespace zj::gui::test {

using CLog = std::vector<std::string>;

inline std::string PointText(const platform::POINT& point)
{
    return std::to_string(point.x) + "," + std::to_string(point.y);
}

// Logs its input and answers with consume; its mask asks for keys and presses.
class CLoggingWidget : public CWidget {
public:
    // The base class is initialized before the members, so MakeKey still reads the whole name
    // before it is moved into m_name.
    CLoggingWidget(std::string name, CLog* log, uint32_t mask = kEventKeyDown | kEventMouseDown)
        : CWidget(zj::res::MakeKey(name), 0, mask), m_name(std::move(name)), m_log(log)
    {
    }
    ~CLoggingWidget() override
    {
        if (logDeletion)
            m_log->push_back(m_name + " deleted");
    }
    bool OnKeyDown(uint32_t key, uint32_t, int64_t, int pass) override
    {
        m_log->push_back(m_name + " key " + std::to_string(key) + " " + std::to_string(pass));
        return consume;
    }
    bool OnMouseDown(const platform::POINT& point, uint32_t, uint32_t, int pass) override
    {
        m_log->push_back(m_name + " down " + PointText(point) + " " + std::to_string(pass));
        return consume;
    }
    bool OnMouseUp(const platform::POINT& point, uint32_t, uint32_t, int pass) override
    {
        m_log->push_back(m_name + " up " + PointText(point) + " " + std::to_string(pass));
        return consume;
    }
    bool OnMouseMove(const platform::POINT& point, uint32_t, int pass) override
    {
        m_log->push_back(m_name + " move " + PointText(point) + " " + std::to_string(pass));
        return consume;
    }
    // Unlike the input handlers, this one calls the base, so the widget's real focus state keeps
    // up with the log.
    void SetFocused(bool focused) override
    {
        m_log->push_back(m_name + (focused ? " focused" : " unfocused"));
        CWidget::SetFocused(focused);
    }

    bool consume = true;
    bool logDeletion = false;

private:
    std::string m_name;
    CLog* m_log;
};

using CLoggingWidgetPtr = zj::misc::CRefPtr<CLoggingWidget>;

// Logs showing, hiding, updates and the input it is given before its base routes it;
// Hide answers hideAnswer.
template <class Base>
class CLoggingWindowOf : public Base {
public:
    CLoggingWindowOf(std::string name, CLog* log) : m_name(std::move(name)), m_log(log) {}

    void Show() override
    {
        m_log->push_back(m_name + " show");
        Base::Show();
    }
    // The base hides as usual but its answer is dropped, so with hideAnswer false the owner sees a
    // refusal from a window whose base Hide has already run.
    bool Hide() override
    {
        m_log->push_back(m_name + " hide");
        Base::Hide();
        return hideAnswer;
    }
    void Update() override
    {
        m_log->push_back(m_name + " update");
        Base::Update();
    }
    bool OnKeyDown(uint32_t key, uint32_t modifiers, int64_t data, int pass) override
    {
        m_log->push_back(m_name + " key " + std::to_string(key) + " " + std::to_string(pass));
        return Base::OnKeyDown(key, modifiers, data, pass);
    }
    bool OnMouseDown(const platform::POINT& point, uint32_t button, uint32_t modifiers, int pass) override
    {
        m_log->push_back(m_name + " down " + PointText(point) + " " + std::to_string(pass));
        return Base::OnMouseDown(point, button, modifiers, pass);
    }

    bool hideAnswer = true;

private:
    std::string m_name;
    CLog* m_log;
};

using CLoggingWindow = CLoggingWindowOf<CBaseWindow>;
using CLoggingWindowPtr = zj::misc::CRefPtr<CLoggingWindow>;

} // namespace zj::gui::test
