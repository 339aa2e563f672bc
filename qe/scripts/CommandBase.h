#pragma once

#include <cstdint>
#include <string_view>

namespace qe {
class CScene;
class CSceneObject;
} // namespace qe

namespace qe::scripts {

// One node of a running command tree: it does its first work in its constructor and
// then advances once per frame by the root clock's delta until it is finished; its
// owner (a block or a group command) then deletes it.
class CCommandBase {
public:
    CCommandBase(CScene* scene, uint32_t user) : m_scene(scene), m_user(user) {}
    virtual ~CCommandBase() = default;
    CCommandBase(const CCommandBase&) = delete;
    CCommandBase& operator=(const CCommandBase&) = delete;

    virtual void Update() = 0;

    bool IsFinished() const { return m_finished; }
    // An object id, optionally after a scene id and "/", optionally after a group id and
    // "." (further dots belong to the child's id); null when any part is not found.
    CSceneObject* FindObject(std::string_view path) const;

    CScene* GetScene() const { return m_scene; }
    uint32_t GetUserValue() const { return m_user; }

protected:
    void Finish() { m_finished = true; }

    // The root clock's last frame delta in ms: 0 while it is paused.
    static uint32_t FrameDelta();
    // remaining minus the smaller of remaining and the frame delta.
    static uint32_t CountDown(uint32_t remaining);

private:
    bool m_finished = false;
    CScene* m_scene;
    uint32_t m_user;
};

// A number of script text by the rules of atof, read locale-independently: leading
// blanks, the longest valid prefix, 0 when there is none; NaN reads 0.
double ReadScriptNumber(std::string_view text);
// A duration text in whole ms: ReadScriptNumber truncated toward 0 into the 32-bit range.
int32_t ReadScriptDuration(std::string_view text);

} // namespace qe::scripts
