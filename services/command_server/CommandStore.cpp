/*
 * Keeps the players in one JSON value and writes it out whole after each change. Load comes before
 * other use, since it replaces whatever is held. FindOrCreateUser and AppendJournal copy the data,
 * alter it, call Save, and put the copy back when the write fails, so memory keeps to what was
 * last saved. There is no locking here; callers must take turns under a lock of their own.
 */
#include "services/command_server/CommandStore.h"

#include "platform/os/FileOperations.h"
#include "services/common/HttpService.h"

#include <json/json.h>

#include <unistd.h>

#include <cstdint>
#include <memory>

namespace services {

namespace {

// Ids begin at 1, because 0 is what FindOrCreateUser returns for a failure.
Json::Value EmptyStore()
{
    Json::Value data(Json::objectValue);
    data["next_user_id"] = 1;
    data["users"] = Json::Value(Json::objectValue);
    data["profiles"] = Json::Value(Json::objectValue);
    data["journal"] = Json::Value(Json::objectValue);
    return data;
}

bool IsStore(const Json::Value& data)
{
    return data.isObject() && data["next_user_id"].isIntegral() && data["next_user_id"].asInt64() >= 1
           && data["next_user_id"].asInt64() < INT32_MAX && data["users"].isObject() && data["profiles"].isObject()
           && data["journal"].isObject();
}

} // namespace

CCommandStore::CCommandStore(std::string path, Json::Value newProfile)
    : m_path(std::move(path)), m_newProfile(std::move(newProfile)), m_data(EmptyStore())
{
}

bool CCommandStore::Load(std::string* error)
{
    m_data = EmptyStore();
    std::string text;
    if (m_path.empty() || access(m_path.c_str(), F_OK) != 0)
        return true;
    // Parsed into a separate value and moved in only after IsStore has passed it, so a refused
    // file leaves the store empty, not half filled.
    Json::Value data;
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    try {
        if (!ReadWholeFile(m_path, &text) || !reader->parse(text.data(), text.data() + text.size(), &data, error))
            return false;
    } catch (const std::exception& thrown) {
        *error = thrown.what();
        return false;
    }
    if (!IsStore(data)) {
        *error = "not a store";
        return false;
    }
    m_data = std::move(data);
    return true;
}

int CCommandStore::FindOrCreateUser(const std::string& login)
{
    // Looked up without operator[], which would add the login as a null member.
    const Json::Value* known = m_data["users"].find(login.data(), login.data() + login.size());
    if (known && known->isInt())
        return known->asInt();
    const int id = m_data["next_user_id"].asInt();
    // Keeps id + 1 within an int: 2147483646 is the last id given out.
    if (id >= INT32_MAX)
        return 0;
    const Json::Value before = m_data;
    m_data["users"][login] = id;
    m_data["profiles"][std::to_string(id)] = m_newProfile;
    m_data["next_user_id"] = id + 1;
    if (!Save()) {
        m_data = before;
        return 0;
    }
    return id;
}

bool CCommandStore::HasUser(int userId) const
{
    // Goes by the profiles, not by the logins.
    return userId > 0 && m_data["profiles"].isMember(std::to_string(userId));
}

Json::Value CCommandStore::Profile(int userId) const
{
    return m_data["profiles"].get(std::to_string(userId), Json::Value(Json::objectValue));
}

bool CCommandStore::AppendJournal(int userId, const Json::Value& commands, const ProfileChange& change)
{
    const Json::Value before = m_data;
    // For a user's first batch operator[] adds a null member, which is then made an array.
    Json::Value& journal = m_data["journal"][std::to_string(userId)];
    if (!journal.isArray())
        journal = Json::Value(Json::arrayValue);
    for (const Json::Value& command : commands)
        journal.append(command);
    if (change)
        change(m_data["profiles"][std::to_string(userId)]);
    if (!Save()) {
        m_data = before;
        return false;
    }
    return true;
}

bool CCommandStore::Save()
{
    // A store in memory counts as saved, so its changes are not undone.
    if (m_path.empty())
        return true;
    Json::StreamWriterBuilder builder;
    builder["indentation"] = " ";
    const std::string text = Json::writeString(builder, m_data) + "\n";
    return platform::os::WriteFileDurably(m_path, text.data(), text.size());
}

std::string LoginKey(const Json::Value& data)
{
    // A JSON pair, so that no type and value can be read as another pair.
    Json::Value pair(Json::arrayValue);
    // Type "a/b" with value "c" gives ["a/b","c"], and type "a" with value "b/c" gives
    // ["a","b/c"]; joined by a slash the two would be the same. A missing or non-string member
    // counts as "".
    pair.append(data["type"].isString() ? data["type"].asString() : "");
    pair.append(data["socialvalue"].isString() ? data["socialvalue"].asString() : "");
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, pair);
}

} // namespace services
