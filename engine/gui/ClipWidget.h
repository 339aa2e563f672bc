#pragma once

// A widget that shows an animation clip scaled to its size and centred in it. It can
// start the clip on its own, test hits against the clip's visible pixels and prepare the
// clip's assets one object per step.
#include "engine/gui/ClipPrepareIterator.h"
#include "engine/gui/Widget.h"
#include "engine/misc/anim/Clip.h"

#include <memory>

namespace zj::gui {

class CClipWidget : public CWidget {
public:
    CClipWidget(const zj::core::CKeyString& name, int32_t layer, uint32_t eventMask);
    // The clip's objects are copied, the preparation is not.
    CClipWidget(const CClipWidget& source);
    ~CClipWidget() override;

    // The clip's scale always equals the widget's size.
    void SetSize(float width, float height) override;
    // (0, 0) with a fixed size, else the clip's native size.
    CVector2 GetContentSize() override;
    // "clip", "autoplay", "fixed_size" and "use_alpha"; the clip is started, then the
    // layout's own attributes apply.
    void Load(const zj::core::CSettingsGroup& node, const zj::core::CSettingsGroup& templates) override;
    // The rectangle, then with "use_alpha" the clip's visible pixels.
    bool HitTest(const platform::POINT& point) override;
    // A playing clip starts again from its beginning when the widget is attached.
    void SetParent(CBaseWidget* parent) override;
    // One object per call; false until all are ready.
    bool PrepareResources() override;
    void Render(zj::graphics::CRenderer& renderer) override;
    void Update() override;
    CBaseWidget* Clone() override { return new CClipWidget(*this); }
    void BindParts(CBaseWidget* source) override;
    // Plays the clip from its start, or stands it on its first frame without autoplay.
    virtual void OnAction();

    zj::core::Result GetDependencies(zj::res::CAssetIdList* list, const zj::core::CKeyString& id) override;

    // Loads the clip of id at its native size; the widget's size is left as it is.
    void SetClip(const zj::core::CKeyString& id);
    zj::misc::anim::CClip& GetClip() { return m_clip; }
    bool IsAutoplay() const { return m_autoplay; }
    void SetAutoplay(bool autoplay) { m_autoplay = autoplay; }
    bool IsFixedSize() const { return m_fixedSize; }
    bool IsUseAlpha() const { return m_useAlpha; }
    void SetUseAlpha(bool useAlpha) { m_useAlpha = useAlpha; }
    const CClipPrepareIterator* GetPreparer() const { return m_preparer.get(); }

private:
    zj::misc::anim::CClip m_clip;
    bool m_autoplay = true;
    bool m_fixedSize = false;
    bool m_useAlpha = false;
    // Points into the clip's objects, so it goes before every load of the clip.
    std::unique_ptr<CClipPrepareIterator> m_preparer;
};

} // namespace zj::gui
