#pragma once

// Widgets and windows for the GUI factory and prefetcher tests: a widget with scripted
// PrepareResources answers that writes each call into a log, a window counting its
// post-load hook, and a preparation requester that logs what it is told.
#include "engine/gui/BaseWindow.h"
#include "engine/gui/GuiFactory.h"
#include "engine/gui/Widget.h"
#include "engine/res/KeyStringValue.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zj::gui::test {

using CPrepareLog = std::vector<std::string>;

// Answers false to its first notReady calls of PrepareResources, then true.
class CPreparingWidget : public CWidget {
public:
    CPreparingWidget(std::string name, CPrepareLog* log, int notReady = 0)
        : CWidget(zj::res::MakeKey(name), 0, 0), m_name(std::move(name)), m_log(log), m_notReady(notReady)
    {
    }
    bool PrepareResources() override
    {
        if (m_log != nullptr)
            m_log->push_back(m_name);
        return m_notReady-- <= 0;
    }
    void Load(const zj::core::CSettingsGroup& node, const zj::core::CSettingsGroup& templates) override
    {
        ++loads;
        CWidget::Load(node, templates);
    }

    int loads = 0;

private:
    std::string m_name;
    CPrepareLog* m_log;
    int m_notReady;
};

class CPreparingWindow : public CBaseWindow {
public:
    CPreparingWindow(std::string name, CPrepareLog* log) : CBaseWindow(zj::res::MakeKey(name)), m_name(std::move(name)), m_log(log) {}
    bool PrepareResources() override
    {
        if (m_log != nullptr)
            m_log->push_back(m_name);
        return true;
    }
    void Load(const zj::core::CSettingsGroup& node, const zj::core::CSettingsGroup& templates) override
    {
        ++loads;
        CBaseWindow::Load(node, templates);
    }
    void ReservedHook() override { ++hooks; }

    int loads = 0;
    int hooks = 0;

private:
    std::string m_name;
    CPrepareLog* m_log;
};

class CRecordingPreparation : public zj::res::IWidgetPreparation {
public:
    explicit CRecordingPreparation(CPrepareLog* log) : m_log(log) {}
    void Prepared(const CWindowPtr& window) override { m_log->push_back("prepared " + Name(window)); }
    void Cancelled(const CWindowPtr& window) override
    {
        m_log->push_back("cancelled " + Name(window));
        if (onCancelled)
            onCancelled();
    }

    std::function<void()> onCancelled;

private:
    static std::string Name(const CWindowPtr& window) { return std::string(zj::res::KeyText(window->GetName())); }
    CPrepareLog* m_log;
};

} // namespace zj::gui::test
