/*
 * Shared support for running commands: finding an object from a path, reading the frame's time
 * step and parsing numbers in script text. FindObject narrows from scene to group to child and
 * gives null at the first part that fails. Times are unsigned milliseconds, so the clock helpers
 * clamp to keep them from wrapping.
 */
#include "qe/scripts/CommandBase.h"

#include "engine/core/Clock.h"
#include "engine/core/TimeManager.h"
#include "engine/res/KeyStringValue.h"
#include "qe/GroupObject.h"
#include "qe/Level.h"
#include "qe/Scene.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <string>

namespace qe::scripts {

namespace {

// The key of an id text; false for a text no stored id can equal.
bool MakeId(std::string_view text, zj::res::CAssetKey* key)
{
    // An overlong text is refused here, so its lookup finds nothing.
    if (text.size() >= key->GetCapacity())
        return false;
    key->AssignN(zj::res::kNarrow, text.empty() ? "" : text.data(), text.size());
    return true;
}

CSceneObject* FindInScene(const CScene& scene, std::string_view text)
{
    zj::res::CAssetKey id;
    return MakeId(text, &id) ? scene.FindObject(id) : nullptr;
}

locale_t ClassicLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

} // namespace

CSceneObject* CCommandBase::FindObject(std::string_view path) const
{
    const CScene* scene = m_scene;
    if (scene == nullptr)
        return nullptr;
    // Only the first slash splits, and the dot is sought after it: "s/g.a.b" means child "a.b" of
    // group "g" in scene "s".
    const size_t slash = path.find('/');
    if (slash != std::string_view::npos) {
        zj::res::CAssetKey id;
        if (scene->GetLevel() == nullptr || !MakeId(path.substr(0, slash), &id))
            return nullptr;
        scene = scene->GetLevel()->FindScene(id);
        if (scene == nullptr)
            return nullptr;
        path.remove_prefix(slash + 1);
    }
    const size_t dot = path.find('.');
    if (dot == std::string_view::npos)
        return FindInScene(*scene, path);
    CSceneObject* group = FindInScene(*scene, path.substr(0, dot));
    zj::res::CAssetKey child;
    // The type check must come before the cast below, which is unchecked.
    if (group == nullptr || group->GetType() != CSceneObject::kTypeGroup || !MakeId(path.substr(dot + 1), &child))
        return nullptr;
    return static_cast<CGroupObject*>(group)->FindChild(child);
}

uint32_t CCommandBase::FrameDelta()
{
    // A negative delta would become a huge unsigned step, so it counts as 0.
    return static_cast<uint32_t>(std::max(zj::core::GetTimeManager().GetRootClock().lastDelta, 0));
}

uint32_t CCommandBase::CountDown(uint32_t remaining)
{
    // With 10 ms left and a 16 ms frame this gives 0 instead of wrapping.
    return remaining - std::min(remaining, FrameDelta());
}

double ReadScriptNumber(std::string_view text)
{
    // strtod_l needs a terminator, which a string_view does not promise.
    const std::string terminated(text);
    const double value = strtod_l(terminated.c_str(), nullptr, ClassicLocale());
    return std::isnan(value) ? 0.0 : value;
}

int32_t ReadScriptDuration(std::string_view text)
{
    return zj::core::TruncateMilliseconds(ReadScriptNumber(text));
}

} // namespace qe::scripts
