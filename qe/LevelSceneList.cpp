/*
 * Collects a level's scene ids into one flat list, in file order. Plain scenes and members of
 * groups go through the same check, so a duplicate is found even when one mention is inside a
 * group and the other outside. The walk stops at the first fault, and ids gathered until then stay
 * in the list.
 */
#include "qe/LevelSceneList.h"

#include "engine/core/KeyString.h"

#include <string_view>
#include <unordered_set>

namespace qe::dump {

namespace {

const zj::core::CKeyStringStorage<8> kScenes("scenes");
const zj::core::CKeyStringStorage<8> kScene("scene");
const zj::core::CKeyStringStorage<8> kGroup("group");
const zj::core::CKeyStringStorage<8> kId("id");

// Changes only A to Z, so the result does not depend on the locale and the bytes of non-ASCII
// characters pass unchanged.
std::string FoldAscii(std::string_view text)
{
    std::string folded(text);
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return folded;
}

bool IsPath(std::string_view id)
{
    return id.find_first_of("/\\") != std::string_view::npos;
}

} // namespace

bool ListLevelScenes(const zj::core::CSettingsGroup& level, std::vector<std::string>* ids, std::string* fault)
{
    std::unordered_set<std::string> seen;
    const auto add = [&](const zj::core::CSettingsGroup& entry) {
        const std::string& id = entry.GetAttribute(kId);
        if (IsPath(id)) {
            *fault = "names the scene '" + id + "' by a path";
            return false;
        }
        // The folded form is used for comparing alone: after "Hall", the id "hall" is refused, but
        // the list keeps the spelling of the file.
        if (!seen.insert(FoldAscii(id)).second) {
            *fault = "names the scene '" + id + "' more than once";
            return false;
        }
        ids->push_back(id);
        return true;
    };
    const zj::core::CSettingsGroup& list = *level.GetChild(kScenes, false);
    for (const zj::core::CSettingsGroup* entry = list.GetFirstChild(); entry != nullptr;
         entry = entry->GetNextSibling()) {
        if (entry->GetName().Equals(zj::core::CKeyString::kNarrow, kScene)) {
            if (!add(*entry))
                return false;
        } else if (entry->GetName().Equals(zj::core::CKeyString::kNarrow, kGroup)) {
            // Children of a group are taken whatever their element name, and groups inside a group
            // are not opened: such a child would be added by its own id.
            for (const zj::core::CSettingsGroup* child = entry->GetFirstChild(); child != nullptr;
                 child = child->GetNextSibling()) {
                if (!add(*child))
                    return false;
            }
        }
    }
    return true;
}

} // namespace qe::dump
