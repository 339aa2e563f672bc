#include "qe/GroupObject.h"

#include "qe/LevelDump.h"
#include "qe/Scene.h"

namespace qe {

// Apart from the rest of the group: the children come from the scene's object creation.
void CGroupObject::LoadFromRecord(const uint8_t* record)
{
    CSceneObject::LoadFromRecord(record);
    const dump::CGroupPayloadView payload(dump::CObjectRecordView(record).Payload());
    const uint8_t* cursor = payload.FirstChild();
    m_children.reserve(payload.ChildCount());
    for (uint32_t i = 0; i < payload.ChildCount() && cursor != nullptr; ++i) {
        std::unique_ptr<CSceneObject> child = GetScene().CreateObjectFromRecord(cursor);
        if (child == nullptr)
            break;
        m_children.push_back(std::move(child));
    }
}

} // namespace qe
