#pragma once

// The command server tests' reading of JSON texts, and their changes to a stored profile.
#include <gtest/gtest.h>
#include <json/json.h>

#include <ostream>
#include <sstream>
#include <string>

namespace services::testing {

// The value of a JSON text; a text that is no JSON fails the test.
inline Json::Value Parse(const std::string& text)
{
    Json::Value value;
    Json::CharReaderBuilder builder;
    std::string error;
    std::istringstream in(text);
    EXPECT_TRUE(Json::parseFromStream(builder, in, &value, &error)) << text;
    return value;
}

// Sets the member named by a path such as "cash/life" or "blockers/0".
inline void Set(Json::Value& root, const std::string& path, const Json::Value& value)
{
    Json::Value* at = &root;
    std::istringstream parts(path);
    for (std::string part; std::getline(parts, part, '/');) {
        if (!part.empty() && part.find_first_not_of("0123456789") == std::string::npos)
            at = &(*at)[static_cast<Json::ArrayIndex>(std::stoul(part))];
        else
            at = &(*at)[part];
    }
    *at = value;
}

inline void Patch(Json::Value& root, const char* changes)
{
    const Json::Value patch = Parse(changes);
    for (const std::string& path : patch.getMemberNames())
        Set(root, path, patch[path]);
}

// One command applied to a stored profile, with what it must change.
struct CommandCase {
    const char* name;
    const char* before; // changes to the test's profile, by path
    const char* command;
    bool applied;
    const char* after; // what the command changes, by path; nothing else may change
};

inline void PrintTo(const CommandCase& test, std::ostream* out)
{
    *out << test.command;
}

// Applies the case's command with apply(dictionaries, command, profile) and checks its
// result and that the profile changed exactly as the case says.
template <typename Apply>
void ExpectCommandChanges(Apply apply, const char* dictionaries, const char* storedProfile, const CommandCase& test)
{
    Json::Value profile = Parse(storedProfile);
    Patch(profile, test.before);
    Json::Value expected = profile;
    if (test.applied)
        Patch(expected, test.after);
    EXPECT_EQ(apply(Parse(dictionaries), Parse(test.command), profile), test.applied);
    EXPECT_EQ(profile, expected) << profile.toStyledString();
}

} // namespace services::testing
