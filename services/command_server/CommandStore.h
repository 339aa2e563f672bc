#pragma once

#include <json/value.h>

#include <functional>
#include <string>

namespace services {

// The players the command server knows, kept in one JSON file:
//   {"next_user_id": 3, "users": {"vk/17": 1, ...}, "profiles": {"1": {...}},
//    "journal": {"1": [deferred commands...]}}
// It is read at start (a missing file is an empty store) and written whole after every
// change through the durable writer, so a crash never leaves half a file.
class CCommandStore {
public:
    // `path` empty: the store lives in memory only.
    CCommandStore(std::string path, Json::Value newProfile);

    // False when the file exists but is not a store.
    bool Load(std::string* error);

    // The user of the login, made (with the new-user profile) when unknown; 0 when the
    // store could not be written.
    int FindOrCreateUser(const std::string& login);
    bool HasUser(int userId) const;
    Json::Value Profile(int userId) const;
    // What a batch changes in the user's stored profile.
    using ProfileChange = std::function<void(Json::Value& profile)>;
    // Appends the commands to the user's journal and applies the change to the profile;
    // false, with neither kept, when the store could not be written.
    bool AppendJournal(int userId, const Json::Value& commands, const ProfileChange& change = {});

    const Json::Value& Data() const { return m_data; }

private:
    bool Save();

    std::string m_path;
    Json::Value m_newProfile;
    Json::Value m_data;
};

// The login key of a login command's data: its "type", "/" and its "socialvalue".
std::string LoginKey(const Json::Value& data);

} // namespace services
