#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace zj::fonts {
class CFont;
}
namespace zj::graphics {
class CRenderer;
}
namespace qe {
class CSceneObject;
}

namespace qe::scripts {

class CActionBlock;
class CBlockBase;
class CMinigameBlock;
class CSceneBlock;
class CSceneScript;

// One mark of the debug overlay: a 25 x 25 square on the object of a ready or waiting
// block, with the block's id as a tooltip when that is shown.
class CCheat {
public:
    static constexpr int32_t kSize = 25;
    // How far a square moves for each further mark on one object.
    static constexpr int32_t kShift = 27;

    // Places the square by the object's position and the number of marks already on that
    // object (index); without an object it reports the block and stays at 0, 0.
    CCheat(CBlockBase* block, CSceneObject* object, bool ready, int32_t index);

    // The square in white (ready) or dark red (waiting), outlined in black.
    void Draw(zj::graphics::CRenderer& renderer) const;
    // The block's id at the tooltip position, when shown and there is a font.
    void DrawToolTip(zj::graphics::CRenderer& renderer, zj::fonts::CFont* font) const;
    void SetToolTip(bool shown, int32_t x, int32_t y);

    CBlockBase* GetBlock() const { return m_block; }
    CSceneObject* GetObject() const { return m_object; }
    bool IsReady() const { return m_ready; }
    int32_t GetX() const { return m_x; }
    int32_t GetY() const { return m_y; }
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    bool IsToolTipShown() const { return m_toolTipShown; }

private:
    CBlockBase* m_block;
    CSceneObject* m_object;
    bool m_ready;
    int32_t m_x = 0;
    int32_t m_y = 0;
    int32_t m_width = kSize;
    int32_t m_height = kSize;
    bool m_toolTipShown = false;
    int32_t m_toolTipX = 0;
    int32_t m_toolTipY = 0;
};

// The debug overlay of one scene script: a mark per action, scene or minigame block that
// is ready or waiting, kept from the blocks' readiness reports whether or not it is
// visible, and drawn after the scene's objects while it is visible.
class CCheatOverlay {
public:
    explicit CCheatOverlay(CSceneScript* script) : m_script(script) {}
    ~CCheatOverlay();
    CCheatOverlay(const CCheatOverlay&) = delete;
    CCheatOverlay& operator=(const CCheatOverlay&) = delete;

    // A ready block's mark moves to the ready marks, an unready one's to the waiting marks.
    void OnActionReadiness(CActionBlock* block, bool ready);
    void OnSceneBlockReadiness(CSceneBlock* block, bool ready);
    // A minigame block that becomes ready holding a minigame with a scene object gets a
    // waiting mark there; any other report drops its mark.
    void OnMinigameReadiness(CMinigameBlock* block, bool ready);

    // Waiting squares, their tooltips, then ready squares and theirs; nothing when invisible.
    void Draw(zj::graphics::CRenderer& renderer) const;

    void SetVisible(bool visible) { m_visible = visible; }
    bool IsVisible() const { return m_visible; }
    CSceneScript* GetScript() const { return m_script; }

    // The marks in order of their blocks' addresses.
    size_t GetReadyCount() const { return m_ready.size(); }
    CCheat* GetReadyMark(size_t index) const { return m_ready[index].get(); }
    size_t GetWaitingCount() const { return m_waiting.size(); }
    CCheat* GetWaitingMark(size_t index) const { return m_waiting[index].get(); }

private:
    using Marks = std::vector<std::unique_ptr<CCheat>>;

    // Moves block's mark into the ready or the waiting marks, placing a new one on the
    // object find gives when it has none there.
    void Move(CBlockBase* block, bool ready, const std::function<CSceneObject*()>& find);
    void Add(Marks& marks, CBlockBase* block, CSceneObject* object, bool ready);
    static void Drop(Marks& marks, const CBlockBase* block);
    static Marks::const_iterator Find(const Marks& marks, const CBlockBase* block);
    // The marks of both kinds on object.
    int32_t CountOn(const CSceneObject* object) const;
    static void DrawMarks(zj::graphics::CRenderer& renderer, const Marks& marks);

    bool m_visible = false;
    CSceneScript* m_script;
    Marks m_ready;
    Marks m_waiting;
};

} // namespace qe::scripts
