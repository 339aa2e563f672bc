#include "services/update_service/UpdateService.h"

#include "services/update_service/ServiceScript.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <regex>
#include <thread>

namespace services {

namespace {

const char kNotFoundPage[] =
    "<html>\r\n<head><title>404 Not Found</title></head>\r\n<body>\r\n"
    "<center><h1>404 Not Found</h1></center>\r\n</body>\r\n</html>\r\n";
const char kBinaryType[] = "application/octet-stream";

bool IsRegularFile(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Only paths that stay inside the root folder are served.
bool IsSafePath(const std::string& path)
{
    if (path.empty() || path[0] != '/' || path.find('\\') != std::string::npos)
        return false;
    return path != "/.." && path.find("/../") == std::string::npos
           && (path.size() < 3 || path.compare(path.size() - 3, 3, "/..") != 0);
}

void AnswerNotFound(httplib::Response& response)
{
    response.status = 404;
    response.set_content(kNotFoundPage, "text/html");
}

constexpr size_t kSlowPiece = 1024;

// Announces the whole file and sends its first cutAfter bytes (all of them without a
// cut), then drops the connection; with a pause, in 1 KiB pieces that each wait first.
void AnswerShaped(const std::shared_ptr<std::string>& data, const FileOverride& special, httplib::Response& response)
{
    const size_t sent = static_cast<size_t>(std::min<uint64_t>(special.cutAfter.value_or(data->size()), data->size()));
    const std::chrono::milliseconds pause(special.pauseMs.value_or(0));
    const size_t piece = special.pauseMs ? kSlowPiece : data->size();
    response.set_content_provider(data->size(), kBinaryType,
                                  [data, sent, pause, piece](size_t offset, size_t length, httplib::DataSink& sink) {
                                      if (offset >= sent)
                                          return false;
                                      if (pause.count() > 0)
                                          std::this_thread::sleep_for(pause);
                                      return sink.write(data->data() + offset,
                                                        std::min({length, sent - offset, piece}));
                                  });
}

} // namespace

CUpdateService::CUpdateService(UpdateServiceOptions options)
    : m_options(std::move(options)), m_http(HttpServiceOptions{{}, {}, m_options.requestLog})
{
    m_http.Server().Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
        Answer(request, response);
    });
}

void CUpdateService::Answer(const httplib::Request& request, httplib::Response& response)
{
    m_http.LogRequest(request);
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
    const FileOverride special = script.OverrideFor(request.path);
    const int status = special.status.value_or(200);
    if (special.headLength && request.method == "HEAD") {
        response.status = status;
        response.set_content_provider(static_cast<size_t>(*special.headLength), kBinaryType,
                                      [](size_t, size_t, httplib::DataSink&) { return false; });
        return;
    }
    auto data = std::make_shared<std::string>();
    const std::string path = m_options.rootFolder + request.path;
    if (!IsSafePath(request.path) || !IsRegularFile(path) || !ReadWholeFile(path, data.get())) {
        if (special.status)
            response.status = status;
        else
            AnswerNotFound(response);
        return;
    }
    response.status = status;
    if (special.cutAfter || special.pauseMs)
        AnswerShaped(data, special, response);
    else
        response.set_content(*data, kBinaryType);
}

} // namespace services
