#pragma once

// The result window of a level, over the level screen: built on the briefing base for the
// model it shows.
#include "game/ui/Window.h"

#include <memory>

namespace game {

class CLevelModel;

class CGameFinishWindow : public ui::CWindow {
public:
    explicit CGameFinishWindow(std::shared_ptr<CLevelModel> model);
    ~CGameFinishWindow() override;

    // Fills the window from the model; its blocks come with the briefing base.
    virtual void Setup();

    const std::shared_ptr<CLevelModel>& GetModel() const { return m_model; }

private:
    std::shared_ptr<CLevelModel> m_model;
};

} // namespace game
