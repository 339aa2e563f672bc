#pragma once

// The picture of the player or of a friend standing on a mission of the world map; several
// friends on one mission show as one avatar with a stacked frame leaning toward the middle
// of the map. Not tappable.
#include "game/map/MapObject.h"

#include <string>

namespace game {

class CMapAvatarObject : public CMapObject {
public:
    explicit CMapAvatarObject(qe::CScene& scene);
    ~CMapAvatarObject() override;

    // Asks the social manager for the picture until it comes, then puts it on "icon".
    // Nothing else of the avatar is updated.
    void Update() override;
    std::unique_ptr<qe::CSceneObject> Clone() const override;
    // The picture goes on the icon again once the scene is back.
    void Unload() override;

    // The picture's address; an empty one asks for nothing.
    void Ini(const std::string& url);
    // One frame ("frame"), or the stacked frames on the side facing the map's middle.
    void SetMultiFrame(bool many);

    const std::string& GetUrl() const { return m_url; }
    bool IsPictureApplied() const { return m_applied; }
    bool IsInitialised() const { return m_initialised; }

protected:
    CMapAvatarObject(const CMapAvatarObject& other);

private:
    std::string m_url;
    bool m_applied = true;
    bool m_initialised = false;
};

} // namespace game
