#pragma once

#include "qe/SceneObject.h"

#include <memory>
#include <vector>

namespace qe {

class CAreaObject;
class CClipObject;
class CImageObject;

// An object made of child objects; the game derives its farm and map objects from it.
// The children are owned, drawn from the last to the first and hit-tested in order.
class CGroupObject : public CSceneObject {
public:
    explicit CGroupObject(CScene& scene);
    ~CGroupObject() override;

    // The common step, then the children from the records that follow the payload,
    // created by the scene.
    void LoadFromRecord(const uint8_t* record);

    zj::core::Result GetDependencies(zj::res::CAssetIdList* list, const zj::core::CKeyString& id) override;
    void Update() override;
    bool HitTest(const platform::POINT& point) override;
    uint32_t GetType() const override { return kTypeGroup; }
    std::unique_ptr<CSceneObject> Clone() const override;
    // The first child's position, size and angle; setting passes the values to every child.
    void SetPosition(float x, float y) override;
    zj::misc::CVector2 GetPosition() const override;
    zj::misc::CVector2 GetSize() const override;
    void SetSize(float x, float y) override;
    float GetAngle() const override;
    void SetAngle(float radians) override;
    // One child step per call: the call that finds the index at or past the end starts over.
    bool FinishLoading() override;
    void Unload() override;
    void Draw(zj::graphics::CRenderer& renderer) override;
    // The group's own members, then each child into the state's child state of its guid
    // (made when missing).
    void SaveState(CSceneObjectState& state) override;
    // The group's own members, then each child that has a child state; the first that
    // fails ends it with false.
    bool LoadState(CSceneObjectState& state) override;

    // The first child with the id, or null.
    CSceneObject* FindChild(const zj::core::CKeyString& id) const;
    // The child of the type, else the report and the level's placeholder (null without one).
    CClipObject* GetClipChild(const zj::core::CKeyString& id) const;
    CImageObject* GetImageChild(const zj::core::CKeyString& id) const;
    // True and the child of the type; false and the level's placeholder.
    bool TryGetAreaChild(const zj::core::CKeyString& id, CAreaObject** out) const;
    bool TryGetClipChild(const zj::core::CKeyString& id, CClipObject** out) const;
    bool TryGetImageChild(const zj::core::CKeyString& id, CImageObject** out) const;

    size_t GetChildCount() const { return m_children.size(); }
    CSceneObject* GetChild(size_t index) const { return m_children[index].get(); }
    int32_t GetLoadingIndex() const { return m_loadingIndex; }

protected:
    // Clones of every child; the loading index starts over.
    CGroupObject(const CGroupObject& other);
    // Appends a child the group owns from now on (game objects building their parts).
    void AddChild(std::unique_ptr<CSceneObject> child);

private:
    // The first child with the id and the type code, or null.
    CSceneObject* FindChildOfType(const zj::core::CKeyString& id, uint32_t type) const;

    std::vector<std::unique_ptr<CSceneObject>> m_children;
    int32_t m_loadingIndex = -1;
};

} // namespace qe
