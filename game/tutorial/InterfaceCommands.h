#pragma once

// Commands that change what the player sees and may touch: named controls and scene
// objects (resolved when the command runs, so later controls are found), the level
// screen's controls and bottom panels, drag boxes, the next wait's tap area, and the
// level's other tutorials.
#include "game/tutorial/CommandBases.h"

#include <string>

namespace game::tutorial::cmd {

// Hides the control or scene object "control".
class CHide : public CSimpleCommand {
public:
    void Load(const zj::core::CSettingsGroup& element) override;
    void Execute(CContext& context) override;

protected:
    std::string m_control;
};

class CShow : public CHide {
public:
    void Execute(CContext& context) override;
};

// Disables, or with "lock" other than "true" enables, "control".
class CLock : public CHide {
public:
    void Load(const zj::core::CSettingsGroup& element) override;
    void Execute(CContext& context) override;

private:
    bool m_lock = true;
};

// The level screen's controls off ("value" true) or on again.
class CBlockInput : public CBoolValueCommand {
public:
    void Execute(CContext& context) override;
};

// Slides the bottom panel "id" closed.
class CClosePanel : public CSimpleCommand {
public:
    void Load(const zj::core::CSettingsGroup& element) override;
    void Execute(CContext& context) override;

private:
    std::string m_panel;
};

// Whether the player may close the bottom panel "type".
class CCanClosePanel : public CBoolValueCommand {
public:
    void Load(const zj::core::CSettingsGroup& element) override;
    void Execute(CContext& context) override;

private:
    std::string m_panel;
};

// The drag lock of the drag box "id"; any other control is left alone.
class CDragBoxState : public CSimpleCommand {
public:
    void Load(const zj::core::CSettingsGroup& element) override;
    void Execute(CContext& context) override;

private:
    std::string m_id;
    bool m_disabled = false;
};

// The next wait without a target ends only on a tap inside the grass area.
class CTapArea : public CEmptyCommand {
public:
    void Execute(CContext& context) override;
};

// Drops the level's waiting tutorials of "id".
class CCancelTutorial : public CSimpleCommand {
public:
    void Load(const zj::core::CSettingsGroup& element) override;
    void Execute(CContext& context) override;

private:
    std::string m_id;
};

} // namespace game::tutorial::cmd
