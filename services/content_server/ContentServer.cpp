/*
 * Serves files below a root folder, each answer shaped by an override looked up for the request's
 * path. The handler set in the constructor calls Answer, which logs the request, asks OverrideFor
 * and passes the result to the file route. Overrides that are absent or cannot be used give a
 * default FileOverride, so the file is still looked up.
 */
#include "services/content_server/ContentServer.h"

#include <json/json.h>

#include <cstdio>
#include <map>
#include <sstream>

namespace services {

// The parameter is emptied by the move, so m_http and m_files read from m_options, which the class
// declares before them.
CContentServer::CContentServer(ContentServerOptions options)
    : m_options(std::move(options)), m_http(m_options.http), m_files(m_options.rootFolder, m_http)
{
    m_http.Server().Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
        Answer(request, response);
    });
}

void CContentServer::Answer(const httplib::Request& request, httplib::Response& response)
{
    m_http.LogRequest(request);
    m_files.Answer(request, response, OverrideFor(request.path));
}

FileOverride CContentServer::OverrideFor(const std::string& path) const
{
    std::string text;
    if (m_options.overridesPath.empty() || !ReadWholeFile(m_options.overridesPath, &text))
        return {};
    Json::CharReaderBuilder builder;
    Json::Value root;
    std::istringstream stream(text);
    std::string error;
    std::map<std::string, FileOverride> files;
    if (!Json::parseFromStream(builder, stream, &root, &error) || !root.isObject()
        || (root.isMember("files") && !ReadFileOverrides(root["files"], &files))) {
        std::fprintf(stderr, "content_server: cannot use the overrides %s %s\n", m_options.overridesPath.c_str(),
                     error.c_str());
        return {};
    }
    const auto found = files.find(path);
    return found != files.end() ? found->second : FileOverride{};
}

} // namespace services
