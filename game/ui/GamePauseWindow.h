#pragma once

// The pause window of a level, over the level screen: built on the briefing base for the
// model it shows.
#include "game/ui/Window.h"

#include <memory>

namespace game {

class CLevelModel;

class CGamePauseWindow : public ui::CWindow {
public:
    explicit CGamePauseWindow(std::shared_ptr<CLevelModel> model);
    ~CGamePauseWindow() override;

    // Lists the model's buttons; its blocks come with the briefing base.
    virtual void Setup();

    const std::shared_ptr<CLevelModel>& GetModel() const { return m_model; }

private:
    std::shared_ptr<CLevelModel> m_model;
};

} // namespace game
