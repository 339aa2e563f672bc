/*
 * Turns the JSON script into two tables and looks answers up in them, by version for the update
 * query and by path for files, with a default for whatever is not listed. Parse fills the tables
 * as it reads, so after a false return an object may hold part of the script.
 */
#include "services/update_service/ServiceScript.h"

#include <json/json.h>

#include <exception>
#include <memory>
#include <sstream>

namespace services {

namespace {

// An absent member leaves the caller's value alone: a "default" of {"status": 404} keeps the body
// "{}" that m_default starts with.
bool ReadAnswer(const Json::Value& value, ScriptAnswer* answer)
{
    if (!value.isObject())
        return false;
    if (value.isMember("status")) {
        if (!value["status"].isInt())
            return false;
        answer->status = value["status"].asInt();
    }
    if (value.isMember("body")) {
        if (!value["body"].isString())
            return false;
        answer->body = value["body"].asString();
    }
    return true;
}

bool ReadNextUpdate(const Json::Value& value, ScriptAnswer* fallback, std::map<std::string, ScriptAnswer>* versions)
{
    if (!value.isObject())
        return false;
    if (value.isMember("default") && !ReadAnswer(value["default"], fallback))
        return false;
    if (!value.isMember("versions"))
        return true;
    const Json::Value& table = value["versions"];
    if (!table.isObject())
        return false;
    for (const std::string& version : table.getMemberNames()) {
        // Starts from 200 and an empty body, not from "default": a version with just {"status":
        // 500} is answered 500 without text.
        ScriptAnswer answer;
        if (!ReadAnswer(table[version], &answer))
            return false;
        (*versions)[version] = answer;
    }
    return true;
}

} // namespace

bool CServiceScript::Parse(const std::string& text, std::string* error)
{
    Json::CharReaderBuilder builder;
    Json::Value root;
    std::istringstream stream(text);
    std::string parseError;
    bool parsed = false;
    // The reader throws past its nesting limit.
    try {
        parsed = Json::parseFromStream(builder, stream, &root, &parseError);
    } catch (const std::exception& thrown) {
        parseError = thrown.what();
    }
    // isMember accepts an object or null and is called outside the try block, so a root such as []
    // has to be stopped here.
    if (!parsed || !root.isObject()) {
        *error = "the script is not a JSON object " + parseError;
        return false;
    }
    if (root.isMember("next_update") && !ReadNextUpdate(root["next_update"], &m_default, &m_versions)) {
        *error = "\"next_update\" holds no answers";
        return false;
    }
    if (root.isMember("files") && !ReadFileOverrides(root["files"], &m_files)) {
        *error = "\"files\" holds no overrides";
        return false;
    }
    return true;
}

ScriptAnswer CServiceScript::AnswerFor(const std::string& version) const
{
    const auto found = m_versions.find(version);
    return found != m_versions.end() ? found->second : m_default;
}

FileOverride CServiceScript::OverrideFor(const std::string& path) const
{
    const auto found = m_files.find(path);
    return found != m_files.end() ? found->second : FileOverride{};
}

} // namespace services
