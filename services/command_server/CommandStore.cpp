#include "services/command_server/CommandStore.h"

#include "services/common/HttpService.h"

#include <json/json.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <random>

namespace services {

namespace {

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

bool WriteAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        done += static_cast<size_t>(wrote);
    }
    return true;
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
    return userId > 0 && m_data["profiles"].isMember(std::to_string(userId));
}

Json::Value CCommandStore::Profile(int userId) const
{
    return m_data["profiles"].get(std::to_string(userId), Json::Value(Json::objectValue));
}

bool CCommandStore::AppendJournal(int userId, const Json::Value& commands, const ProfileChange& change)
{
    const Json::Value before = m_data;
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

// A unique temporary beside the file (same file system, so the rename is atomic), made
// exclusively so that nothing planted there is followed or overwritten.
bool CCommandStore::Save()
{
    if (m_path.empty())
        return true;
    Json::StreamWriterBuilder builder;
    builder["indentation"] = " ";
    const std::string text = Json::writeString(builder, m_data) + "\n";
    std::random_device seed;
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temporary = m_path + ".tmp" + std::to_string(seed());
        fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    const bool written = WriteAll(fd, text) && fsync(fd) == 0;
    const bool closed = close(fd) == 0;
    if (!written || !closed) {
        unlink(temporary.c_str());
        return false;
    }
    if (m_beforeRename && !m_beforeRename())
        return false; // as a crash would: the temporary stays, the store is untouched
    if (std::rename(temporary.c_str(), m_path.c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

std::string LoginKey(const Json::Value& data)
{
    // A JSON pair, so that no type and value can be read as another pair.
    Json::Value pair(Json::arrayValue);
    pair.append(data["type"].isString() ? data["type"].asString() : "");
    pair.append(data["socialvalue"].isString() ? data["socialvalue"].asString() : "");
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, pair);
}

} // namespace services
