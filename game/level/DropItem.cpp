#include "game/level/DropItem.h"

#include "game/level/GameScene.h"
#include "qe/Scene.h"

namespace game {

CDropItem::CDropItem(qe::CScene& scene) : CGameObject(scene)
{
}

CDropItem::CDropItem(const CDropItem& other) = default;
CDropItem::~CDropItem() = default;

std::unique_ptr<qe::CSceneObject> CDropItem::Clone() const
{
    return std::unique_ptr<qe::CSceneObject>(new CDropItem(*this));
}

CDropItem* CreateDropItem(CGameScene* scene, const zj::misc::CVector2& point, float fadeSeconds)
{
    CDropItem* item = CloneScenePrototype<CDropItem>(scene, "drop_item");
    if (item != nullptr) {
        item->SetPosition(point.x, point.y);
        item->SetFadeTime(fadeSeconds);
        scene->GetScene()->AddObject(item);
        scene->AddDropItem(item);
    }
    return item;
}

} // namespace game
