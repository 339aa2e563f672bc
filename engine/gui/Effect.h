#pragma once

// A widget effect: per-frame work and drawing around one widget. The widget holds it by
// an intrusive pointer and drops it at its next update once it is finished.
#include "engine/core/RefCountedObj.h"

namespace zj::graphics {
class CRenderer;
}

namespace zj::gui {

class CBaseWidget;

class CEffect : public zj::misc::CRefCountedObj {
public:
    virtual void Attach(CBaseWidget& /*widget*/) {}
    virtual void Update(CBaseWidget& /*widget*/) {}
    virtual void BeginRender(CBaseWidget& /*widget*/, zj::graphics::CRenderer& /*renderer*/) {}
    virtual void EndRender(CBaseWidget& /*widget*/, zj::graphics::CRenderer& /*renderer*/) {}
    // A new copy for a copied widget, or null when this kind is not copied.
    virtual CEffect* Clone() const { return nullptr; }
    virtual void CopyFrom(const CEffect& /*source*/) {}

    bool IsFinished() const { return m_finished; }
    void SetFinished(bool finished) { m_finished = finished; }

private:
    bool m_finished = false;
};

using CEffectPtr = zj::misc::CRefPtr<CEffect>;

} // namespace zj::gui
