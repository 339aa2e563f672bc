/*
 * Turns readiness reports from blocks into coloured squares over their scene objects. A report
 * drops the block's mark from one list and, where needed, adds one to the other; position and
 * colour are fixed when the mark is made, so a change of state means a new mark. Draw only reads
 * the lists, so hiding the overlay loses nothing. Marks hold plain pointers, and since a tooltip
 * reads its block's name, a block must outlive its mark.
 */
#include "qe/scripts/CheatOverlay.h"

#include "engine/core/TextConversion.h"
#include "engine/diag/MessageBox.h"
#include "engine/graphics/Renderer.h"
#include "qe/ClipObject.h"
#include "qe/SceneObject.h"
#include "qe/scripts/ActionBlock.h"
#include "qe/scripts/CheatFont.h"
#include "qe/scripts/Minigame.h"
#include "qe/scripts/MinigameBlock.h"
#include "qe/scripts/SceneBlock.h"

#include <algorithm>
#include <string>

namespace qe::scripts {

namespace {

constexpr uint32_t kReadyColor = 0xFFFFFFFFu;
constexpr uint32_t kWaitingColor = 0xFFC80000u; // 200, 0, 0, 255
constexpr uint32_t kOutlineColor = 0xFF000000u;
// The renderer aligns on the left and top edges for any alignment other than 0 and 1.
constexpr int32_t kAlignOther = 2;

// Where a square sits on its object: 12 up and left of the object's position (its
// clip's for a clip object); a video object's square stays at 0, 0.
bool Anchor(const CSceneObject& object, int32_t* x, int32_t* y)
{
    zj::misc::CVector2 position{0, 0};
    switch (object.GetType()) {
    case CSceneObject::kTypeArea:
    case CSceneObject::kTypeGroup:
    case CSceneObject::kTypeImage:
        position = object.GetPosition();
        break;
    case CSceneObject::kTypeClip: {
        const auto* clip = dynamic_cast<const CClipObject*>(&object);
        // A clip type whose cast fails falls back to the object's own position.
        position = clip != nullptr ? clip->GetClip().GetPosition() : object.GetPosition();
        break;
    }
    default:
        // Leaves x and y untouched, so the mark keeps its initial 0, 0 and any shift is counted
        // from there.
        return false;
    }
    *x = static_cast<int32_t>(position.x - 12.0);
    *y = static_cast<int32_t>(position.y - 12.0);
    return true;
}

} // namespace

CCheat::CCheat(CBlockBase* block, CSceneObject* object, bool ready, int32_t index)
    : m_block(block), m_object(object), m_ready(ready)
{
    // The mark is still kept after the report, so the same block reporting the same state again
    // finds it and opens no second box.
    if (object == nullptr) {
        const std::string name(block->GetName());
        zj::core::ShowMessageBox(1, "CCheat ctr", "Can't find scene object in block '%s'!", name.c_str());
        return;
    }
    // For an object at 300, 200 the first square lies at 288, 188. The next ones get x 261, x 315,
    // y 161 and y 215 in turn, and the shift of 27 leaves a gap of 2 between squares 25 wide.
    Anchor(*object, &m_x, &m_y);
    // Further marks on one object go left, right, up and down of the first.
    switch (index) {
    case 1: m_x -= kShift; break;
    case 2: m_x += kShift; break;
    case 3: m_y -= kShift; break;
    case 4: m_y += kShift; break;
    // Index 0 is the first mark; from 5 on, squares share its place.
    default: break;
    }
}

void CCheat::Draw(zj::graphics::CRenderer& renderer) const
{
    const auto x = static_cast<float>(m_x), y = static_cast<float>(m_y);
    const auto w = static_cast<float>(m_width), h = static_cast<float>(m_height);
    const zj::misc::CVector2 corners[4] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
    renderer.FillQuad(corners, zj::graphics::CColor(m_ready ? kReadyColor : kWaitingColor));
    renderer.DrawRect(zj::graphics::CRectF{x, y, w, h}, zj::graphics::CColor(kOutlineColor));
}

void CCheat::DrawToolTip(zj::graphics::CRenderer& renderer, zj::fonts::CFont* font) const
{
    // Tests the font as well, since GetCheatFont gives null when there is none and only the
    // tooltips are then left out.
    if (font == nullptr || !m_toolTipShown)
        return;
    renderer.DrawText(font, zj::core::AnsiToWide(m_block->GetName()), static_cast<float>(m_toolTipX),
                      static_cast<float>(m_toolTipY), kAlignOther, kAlignOther, zj::graphics::CColor(kReadyColor),
                      zj::graphics::CColor(kOutlineColor));
}

void CCheat::SetToolTip(bool shown, int32_t x, int32_t y)
{
    m_toolTipShown = shown;
    m_toolTipX = x;
    m_toolTipY = y;
}

CCheatOverlay::~CCheatOverlay() = default;

void CCheatOverlay::OnActionReadiness(CActionBlock* block, bool ready)
{
    Move(block, ready, [block] { return block->FindObject(); });
}

void CCheatOverlay::OnSceneBlockReadiness(CSceneBlock* block, bool ready)
{
    Move(block, ready, [block] { return block->FindObject(); });
}

void CCheatOverlay::OnMinigameReadiness(CMinigameBlock* block, bool ready)
{
    IMinigame* minigame = block->GetMinigame();
    // A ready block without a minigame, or whose minigame has no scene object, is treated like an
    // unready one.
    CSceneObject* object = ready && minigame != nullptr ? minigame->GetSceneObject() : nullptr;
    if (object == nullptr) {
        Drop(m_waiting, block);
        return;
    }
    // A repeated ready report keeps the existing mark and the object it was placed on. The mark is
    // added as not ready, which gives it the waiting colour to match its list.
    if (Find(m_waiting, block) == m_waiting.end())
        Add(m_waiting, block, object, false);
}

void CCheatOverlay::Move(CBlockBase* block, bool ready, const std::function<CSceneObject*()>& find)
{
    Marks& to = ready ? m_ready : m_waiting;
    // Dropped before the new mark is added, so CountOn does not count the block's old square and
    // shift the new one aside.
    Drop(ready ? m_waiting : m_ready, block);
    // The object is looked up only when a mark has to be made, so repeated reports of the same
    // state cost no scene search.
    if (Find(to, block) == to.end())
        Add(to, block, find(), ready);
}

void CCheatOverlay::Add(Marks& marks, CBlockBase* block, CSceneObject* object, bool ready)
{
    // Counted before the insertion, so the first mark on an object gets index 0. Marks without an
    // object count each other, but the constructor returns before using that index.
    auto mark = std::make_unique<CCheat>(block, object, ready, CountOn(object));
    const auto at = std::lower_bound(marks.begin(), marks.end(), block, [](const std::unique_ptr<CCheat>& m,
                                                                           const CBlockBase* b) {
        // std::less gives a total order even for pointers to unrelated objects, which the plain
        // operator does not promise.
        return std::less<const CBlockBase*>()(m->GetBlock(), b);
    });
    marks.insert(at, std::move(mark));
}

void CCheatOverlay::Drop(Marks& marks, const CBlockBase* block)
{
    const auto found = Find(marks, block);
    // A block without a mark here is normal, as on its first report.
    if (found != marks.end())
        marks.erase(found);
}

CCheatOverlay::Marks::const_iterator CCheatOverlay::Find(const Marks& marks, const CBlockBase* block)
{
    // A linear search, so it does not depend on the address order that Add keeps.
    return std::find_if(marks.begin(), marks.end(),
                        [block](const std::unique_ptr<CCheat>& mark) { return mark->GetBlock() == block; });
}

int32_t CCheatOverlay::CountOn(const CSceneObject* object) const
{
    const auto on = [object](const std::unique_ptr<CCheat>& mark) { return mark->GetObject() == object; };
    // Both lists count, because ready and waiting squares on one object share the same places
    // around it.
    return static_cast<int32_t>(std::count_if(m_ready.begin(), m_ready.end(), on) +
                                std::count_if(m_waiting.begin(), m_waiting.end(), on));
}

void CCheatOverlay::Draw(zj::graphics::CRenderer& renderer) const
{
    if (!m_visible)
        return;
    // Ready marks come second and so cover waiting ones where they overlap.
    DrawMarks(renderer, m_waiting);
    DrawMarks(renderer, m_ready);
}

void CCheatOverlay::DrawMarks(zj::graphics::CRenderer& renderer, const Marks& marks)
{
    for (const std::unique_ptr<CCheat>& mark : marks)
        mark->Draw(renderer);
    // A second pass, so that no square of this list covers a tooltip. The font is fetched for each
    // mark even when its tooltip is hidden, so the missing font warning can appear as soon as one
    // mark is drawn.
    for (const std::unique_ptr<CCheat>& mark : marks)
        mark->DrawToolTip(renderer, GetCheatFont());
}

} // namespace qe::scripts
