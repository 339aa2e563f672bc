#pragma once

#include "services/common/FileRoute.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace services {

// One answer of the update query.
struct ScriptAnswer {
    int status = 200;
    std::string body;
};

// What the service answers, read from a JSON file:
//   {"next_update": {"default": {"status": 200, "body": "{}"},
//                    "versions": {"1.0": {"status": 200, "body": "..."}}},
//    "files": {"/pkg/a.zip": {"status": 500, "head_length": 4096, "cut_after": 10,
//                              "pause_ms": 50}}}
// ("files" holds services::FileOverride records.)
// Every member is optional; without a script every query is answered 200 "{}".
class CServiceScript {
public:
    // False with a reason when the text is not such a script.
    bool Parse(const std::string& text, std::string* error);

    ScriptAnswer AnswerFor(const std::string& version) const;
    FileOverride OverrideFor(const std::string& path) const;

private:
    ScriptAnswer m_default{200, "{}"};
    std::map<std::string, ScriptAnswer> m_versions;
    std::map<std::string, FileOverride> m_files;
};

} // namespace services
