#include "game/level/Product.h"

#include "game/app/ConfigManager.h"
#include "game/level/GameScene.h"
#include "qe/Scene.h"

namespace game {

CProduct::CProduct(qe::CScene& scene) : CGameObject(scene)
{
}

CProduct::CProduct(const CProduct& other) = default;
CProduct::~CProduct() = default;

std::unique_ptr<qe::CSceneObject> CProduct::Clone() const
{
    return std::unique_ptr<qe::CSceneObject>(new CProduct(*this));
}

// The drop itself belongs to the product's own play, which comes later.
void CProduct::StartParachuteDrop(float, float, float, float, int32_t) {}

CProduct* CreateProduct(CGameScene* scene, int32_t productId, const zj::misc::CVector2& point)
{
    CProduct* product = CloneScenePrototype<CProduct>(scene, "product");
    if (product != nullptr) {
        product->SetPosition(point.x, point.y);
        product->SetConfig(CConfigManager::GetInstance()->GetProduct(productId));
        scene->GetScene()->AddObject(product);
    }
    return product;
}

} // namespace game
