/*
 * Sends GET requests through one handler, which logs them and then chooses the script or the root
 * folder by path. The script is parsed into a local object per request, so concurrent handlers
 * share no parsed state. An unusable script makes the query a 500, while files are still served.
 */
#include "services/update_service/UpdateService.h"

#include "services/update_service/ServiceScript.h"

#include <cstdio>
#include <regex>

namespace services {

// Members are initialised in the order the class declares them: m_http reads m_options and m_files
// takes both, so that order must stay.
CUpdateService::CUpdateService(UpdateServiceOptions options)
    : m_options(std::move(options)), m_http(HttpServiceOptions{{}, {}, m_options.requestLog}),
      m_files(m_options.rootFolder, m_http)
{
    m_http.Server().Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
        Answer(request, response);
    });
}

void CUpdateService::Answer(const httplib::Request& request, httplib::Response& response)
{
    m_http.LogRequest(request);
    // The whole path must match: "/a/b/next_update/" is a query, but without the last slash it is
    // looked up as a file.
    static const std::regex query("/[^/]+/[^/]+/next_update/");
    if (std::regex_match(request.path, query))
        AnswerQuery(request, response);
    else
        AnswerFile(request, response);
}

void CUpdateService::AnswerQuery(const httplib::Request& request, httplib::Response& response)
{
    CServiceScript script;
    std::string text;
    std::string error;
    if (!m_options.scriptPath.empty()
        && (!ReadWholeFile(m_options.scriptPath, &text) || !script.Parse(text, &error))) {
        std::fprintf(stderr, "update_service: cannot use the script %s: %s\n", m_options.scriptPath.c_str(),
                     error.c_str());
        response.status = 500;
        response.set_content("bad script", "text/plain");
        return;
    }
    const ScriptAnswer answer = script.AnswerFor(request.get_param_value("version"));
    response.status = answer.status;
    response.set_content(answer.body, "application/json");
}

void CUpdateService::AnswerFile(const httplib::Request& request, httplib::Response& response)
{
    CServiceScript script;
    std::string text;
    std::string error;
    if (!m_options.scriptPath.empty() && ReadWholeFile(m_options.scriptPath, &text))
        script.Parse(text, &error);
    m_files.Answer(request, response, script.OverrideFor(request.path));
}

} // namespace services
