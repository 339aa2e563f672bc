/*
 * Ties an animation clip to a widget: loading picks the clip, sizes the widget from the clip's box
 * and starts playback. Each size change is passed on as the clip's scale, which drawing and hit
 * testing both read back, so the two must use the same placement. Asset preparation runs through
 * an iterator that exists only while it is under way and points into the clip's objects.
 */
#include "engine/gui/ClipWidget.h"

#include "engine/graphics/Renderer.h"
#include "engine/gui/WidgetAttributes.h"

#include <cmath>

namespace zj::gui {

CClipWidget::CClipWidget(const zj::core::CKeyString& name, int32_t layer, uint32_t eventMask)
    : CWidget(name, layer, eventMask)
{
}

CClipWidget::CClipWidget(const CClipWidget& source)
    : CWidget(source), m_clip(source.m_clip), m_autoplay(source.m_autoplay), m_fixedSize(source.m_fixedSize),
      m_useAlpha(source.m_useAlpha)
{
}

CClipWidget::~CClipWidget() = default;

void CClipWidget::SetClip(const zj::core::CKeyString& id)
{
    // The preparation points into the objects the load replaces.
    m_preparer.reset();
    m_clip.Load(id, true);
}

void CClipWidget::Load(const zj::core::CSettingsGroup& node, const zj::core::CSettingsGroup& templates)
{
    if (const std::string* clip = FindWidgetAttribute(node, "clip"); clip && !clip->empty()) {
        zj::core::CKeyStringStorage<256> id;
        id.AssignN(zj::core::CKeyString::kNarrow, clip->data(), clip->size());
        SetClip(id);
    }
    ReadAttributeBool(node, "autoplay", m_autoplay);
    ReadAttributeBool(node, "fixed_size", m_fixedSize);
    ReadAttributeBool(node, "use_alpha", m_useAlpha);
    // Read after "fixed_size", which decides whether this is the clip's box or (0, 0). The base
    // load comes last, so that the layout's own attributes win over this size.
    const CVector2 content = GetContentSize();
    SetSize(content.x, content.y);
    OnAction();
    CWidget::Load(node, templates);
}

CVector2 CClipWidget::GetContentSize()
{
    if (m_fixedSize)
        return {0, 0};
    const float* box = m_clip.GetBox();
    return {box[2], box[3]};
}

void CClipWidget::SetSize(float width, float height)
{
    CWidget::SetSize(width, height);
    m_clip.SetScale({width, height});
}

void CClipWidget::OnAction()
{
    m_clip.Rewind();
    if (m_autoplay)
        m_clip.Resume();
    else
        m_clip.SeekTime(0);
}

void CClipWidget::SetParent(CBaseWidget* parent)
{
    // Runs on every call, whatever the parent is, so a null parent restarts the clip too.
    if (m_autoplay) {
        m_clip.Rewind();
        m_clip.Resume();
    }
    CWidget::SetParent(parent);
}

void CClipWidget::BindParts(CBaseWidget* source)
{
    CWidget::BindParts(source);
    if (!m_autoplay) {
        m_clip.Rewind();
        m_clip.SeekTime(0);
    }
}

bool CClipWidget::HitTest(const platform::POINT& point)
{
    if (!CWidget::HitTest(point))
        return false;
    if (!m_useAlpha)
        return true;
    // The clip is drawn with its box centre at the widget's centre, scaled to the
    // widget, so the point goes back through that placement into the clip's box.
    const zj::misc::CVector2& size = m_clip.GetSize();
    // The mapping below divides by both sizes, so a clip scaled to nearly nothing is never hit.
    if (std::fabs(size.x) <= 0.1f || std::fabs(size.y) <= 0.1f)
        return false;
    const float* box = m_clip.GetBox();
    // With a box of x -50, y -20, 100 by 40 and a widget of 200 by 80, the point (150, 40) becomes
    // (50 * 100 / 200 - 50 + 50, 0 - 20 + 20), which is (25, 0).
    const zj::misc::CVector2 inBox{(static_cast<float>(point.x) - size.x / 2) * box[2] / size.x + box[0] + box[2] / 2,
        (static_cast<float>(point.y) - size.y / 2) * box[3] / size.y + box[1] + box[3] / 2};
    return m_clip.HitTest(inBox);
}

bool CClipWidget::PrepareResources()
{
    // The first call only collects, so even an empty clip needs a second call to finish. Three
    // objects that are ready at once take four calls.
    if (!m_preparer) {
        m_preparer = std::make_unique<CClipPrepareIterator>();
        m_preparer->Start(m_clip);
        return false;
    }
    if (!m_preparer->Step())
        return false;
    // Dropping the iterator means that a call after the final true starts a whole new preparation.
    m_preparer.reset();
    return true;
}

void CClipWidget::Render(zj::graphics::CRenderer& renderer)
{
    const zj::misc::CVector2& scale = m_clip.GetSize();
    // The clip draws around its box centre, so the origin moves to the widget's middle. The
    // transform is popped before the base draws, or the base would be shifted by half the size.
    zj::misc::CMatrix3 centre;
    centre.MakeTranslation(scale.x / 2, scale.y / 2);
    renderer.PushTransform();
    renderer.MultiplyTransform(centre);
    m_clip.Draw(renderer);
    renderer.PopTransform();
    CWidget::Render(renderer);
}

void CClipWidget::Update() { m_clip.Update(); }

zj::core::Result CClipWidget::GetDependencies(zj::res::CAssetIdList* list, const zj::core::CKeyString& id)
{
    const zj::core::Result failed = static_cast<zj::core::Result>(0x80000000u);
    if (m_clip.GetId().GetLength() != 0 && list)
        list->push_back(zj::res::MakeKey(zj::res::KeyText(m_clip.GetId())));
    if (m_clip.GetDependencies(list, zj::res::EmptyKey()) != zj::core::kResultOk)
        return failed;
    if (CWidget::GetDependencies(list, id) != zj::core::kResultOk)
        return failed;
    return zj::core::kResultOk;
}

} // namespace zj::gui
