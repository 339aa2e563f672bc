#pragma once

// Prepares the assets of a clip's objects one at a time, so that a long preparation can
// be spread over frames. The pointers are the clip's own: whoever owns the clip must
// drop the iterator before loading the clip again or clearing it.
#include <cstddef>
#include <vector>

namespace zj::misc::anim {
class CClip;
class CClipObject;
} // namespace zj::misc::anim

namespace zj::gui {

class CClipPrepareIterator {
public:
    // Collects the clip's objects depth first, each clip-view object followed by the
    // objects of the clip it shows; true when there is nothing to prepare.
    bool Start(zj::misc::anim::CClip& clip);
    // Asks the current object to prepare; at most one object becomes ready per step and
    // one that is not ready is asked again next time. True once all are prepared.
    bool Step();

    bool IsDone() const { return m_done; }
    size_t GetPosition() const { return m_position; }
    const std::vector<zj::misc::anim::CClipObject*>& GetObjects() const { return m_objects; }

private:
    void Collect(zj::misc::anim::CClip& clip);

    std::vector<zj::misc::anim::CClipObject*> m_objects;
    size_t m_position = 0;
    bool m_done = false;
};

} // namespace zj::gui
