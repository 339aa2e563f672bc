/*
 * Flattens a clip's nested objects into one list of borrowed pointers, then walks that list with
 * one prepare request per call, so the caller repeats the step until it answers true.
 */
#include "engine/gui/ClipPrepareIterator.h"

#include "engine/misc/anim/Clip.h"
#include "engine/misc/anim/ClipViewObject.h"

#include <cstring>

namespace zj::gui {

bool CClipPrepareIterator::Start(zj::misc::anim::CClip& clip)
{
    m_objects.clear();
    Collect(clip);
    m_position = 0;
    m_done = m_objects.empty();
    return m_done;
}

void CClipPrepareIterator::Collect(zj::misc::anim::CClip& clip)
{
    for (const std::unique_ptr<zj::misc::anim::CClipObject>& object : clip.GetObjects()) {
        m_objects.push_back(object.get());
        if (std::strcmp(object->GetTypeName(), zj::misc::anim::CClipViewObject::kTypeName) == 0)
            Collect(static_cast<zj::misc::anim::CClipViewObject&>(*object).GetClip());
    }
}

bool CClipPrepareIterator::Step()
{
    if (m_done)
        return true;
    // Start marks an empty list as done, so this is reached only when Start was not called.
    if (m_position >= m_objects.size())
        return false;
    if (!m_objects[m_position]->PrepareResources())
        return false;
    if (++m_position < m_objects.size())
        return false;
    m_done = true;
    // The borrowed pointers go as soon as the last object is ready; later calls answer from
    // m_done.
    m_objects.clear();
    return true;
}

} // namespace zj::gui
