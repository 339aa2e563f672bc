/*
 * Maps a group of registered children to the members of one JSON object. Load goes through the
 * members and looks for a child for each, while Save goes through the children and creates a
 * member for each. A child may itself be a group, so both work down a whole tree by recursion.
 */
#include "qe/gamestate/SavableGameState.h"

#include <algorithm>
#include <string_view>

namespace gamestate {

namespace {

// The view points into the savable's own id and is valid only while the savable lives and keeps
// that id.
std::string_view IdText(const ISavable& savable)
{
    const zj::core::CKeyString& id = savable.GetId();
    return std::string_view(id.GetText(), id.GetLength());
}

} // namespace

CSavableGameState::CSavableGameState(ISavable* parent, const zj::core::CKeyString& id) : CSavableNode(parent, id) {}

CSavableGameState::~CSavableGameState()
{
    // Children that outlive the group must not unregister from freed memory.
    for (ISavable* child : m_children) {
        // A child can also be added by a direct Add call while having another parent; that link
        // must stay.
        if (auto* node = dynamic_cast<CSavableNode*>(child); node != nullptr && node->GetParent() == this)
            node->DetachFromParent();
    }
}

bool CSavableGameState::Load(const Json::Value& value)
{
    if (value.isNull())
        return true;
    if (!value.isObject())
        return false;
    // Starting with this name in the list keeps its member from any child, even one with that id.
    // The views added later point into the children's ids, which must not change during the loop.
    std::vector<std::string_view> taken{"savable_id"};
    const auto isTaken = [&taken](std::string_view id) {
        return std::find(taken.begin(), taken.end(), id) != taken.end();
    };
    // Member names come sorted, as jsoncpp keeps them.
    for (auto member = value.begin(); member != value.end(); ++member) {
        const char* end = nullptr;
        // The length comes from the end pointer, so a name containing a zero character is compared
        // whole.
        const char* begin = member.memberName(&end);
        const std::string_view name(begin, static_cast<size_t>(end - begin));
        for (ISavable* child : m_children) {
            const std::string_view id = IdText(*child);
            if (isTaken(id) || id != name)
                continue;
            // The child's result is not passed on. Children without a member in the object are not
            // touched and keep their values.
            child->Load(*member);
            taken.push_back(id);
            break;
        }
    }
    return true;
}

void CSavableGameState::Save(Json::Value& out)
{
    out = Json::Value(Json::objectValue);
    for (ISavable* child : m_children) {
        const std::string_view id = IdText(*child);
        // Indexing creates the member, and the child fills it in place.
        child->Save(out[std::string(id)]);
    }
}

void CSavableGameState::Add(ISavable* child)
{
    // Null is never stored, so the loops over m_children need no test for it.
    if (child != nullptr && std::find(m_children.begin(), m_children.end(), child) == m_children.end())
        m_children.push_back(child);
}

void CSavableGameState::Remove(ISavable* child)
{
    const auto found = std::find(m_children.begin(), m_children.end(), child);
    if (found != m_children.end())
        m_children.erase(found);
}

} // namespace gamestate
