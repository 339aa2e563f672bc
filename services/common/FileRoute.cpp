/*
 * Serves files below a root folder over HTTP and bends the answers as a per-path override asks:
 * another status, a delay, a cut, slow pieces or a stall. ReadFileOverrides turns JSON into
 * overrides, and CFileRoute::Answer applies one to a request. Answer first settles whether the
 * override still holds, then waits, then looks for the file, and last picks how the bytes go out.
 * Content providers run after Answer has returned, so whatever they use must be captured in a way
 * that outlives the call.
 */
#include "services/common/FileRoute.h"

#include "services/common/HttpService.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <memory>

namespace services {
namespace {

const char kNotFoundPage[] =
    "<html>\r\n<head><title>404 Not Found</title></head>\r\n<body>\r\n"
    "<center><h1>404 Not Found</h1></center>\r\n</body>\r\n</html>\r\n";
const char kBinaryType[] = "application/octet-stream";
constexpr size_t kSlowPiece = 1024;
// Bounds how long a stalled answer takes to notice that its client has gone; a stopping service
// ends the wait sooner.
constexpr std::chrono::milliseconds kStallStep(20);

bool IsRegularFile(const std::string& path)
{
    struct stat info {};
    // A folder is refused here, so it ends as not found and is never opened as a file.
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Only paths that stay inside the root folder are served.
bool IsSafePath(const std::string& path)
{
    if (path.empty() || path[0] != '/' || path.find('\\') != std::string::npos)
        return false;
    // Dots count only as a whole segment: "/a/../b" and "/a/.." are refused, "/a..b" passes. The
    // length check comes first because size() - 3 would wrap around for a shorter path.
    return path != "/.." && path.find("/../") == std::string::npos
           && (path.size() < 3 || path.compare(path.size() - 3, 3, "/..") != 0);
}

void AnswerNotFound(httplib::Response& response)
{
    response.status = 404;
    response.set_content(kNotFoundPage, "text/html");
}

// An absent member is fine and leaves out unset, which later means no such override. A negative
// number, a fraction or a string fails.
bool ReadCount(const Json::Value& value, const char* name, std::optional<uint64_t>* out)
{
    if (!value.isMember(name))
        return true;
    if (!value[name].isUInt64())
        return false;
    *out = value[name].asUInt64();
    return true;
}

// Announces the whole file and sends its first cutAfter bytes (all of them without a
// cut), then drops the connection; with a pause, in 1 KiB pieces that each wait first.
void AnswerShaped(const std::shared_ptr<std::string>& data, const FileOverride& special, httplib::Response& response)
{
    // Capped at the file size, so a cut beyond the end sends the whole file.
    const size_t sent = static_cast<size_t>(std::min<uint64_t>(special.cutAfter.value_or(data->size()), data->size()));
    const std::chrono::milliseconds pause(special.pauseMs.value_or(0));
    const size_t piece = special.pauseMs ? kSlowPiece : data->size();
    // The lambda shares ownership of data, which keeps the bytes alive while they are sent. With
    // 3000 bytes, a cut at 2500 and a pause, the calls send 1024, 1024 and 452 bytes; the next one
    // starts at 2500 and returns false, which drops the connection short of the announced 3000.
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

bool ReadFileOverride(const Json::Value& value, FileOverride* out)
{
    // Must come first: isMember throws in JsonCpp on a value such as a string or an array.
    if (!value.isObject())
        return false;
    if (value.isMember("status")) {
        if (!value["status"].isInt())
            return false;
        out->status = value["status"].asInt();
    }
    if (value.isMember("stall")) {
        if (!value["stall"].isBool())
            return false;
        out->stall = value["stall"].asBool();
    }
    if (value.isMember("ranges")) {
        if (!value["ranges"].isBool())
            return false;
        out->ranges = value["ranges"].asBool();
    }
    if (value.isMember("body")) {
        if (!value["body"].isString())
            return false;
        out->body = value["body"].asString();
    }
    return ReadCount(value, "head_length", &out->headLength) && ReadCount(value, "cut_after", &out->cutAfter)
           && ReadCount(value, "pause_ms", &out->pauseMs) && ReadCount(value, "delay_ms", &out->delayMs)
           && ReadCount(value, "first", &out->first);
}

// On false, files keeps the entries read before the bad one.
bool ReadFileOverrides(const Json::Value& value, std::map<std::string, FileOverride>* files)
{
    if (!value.isObject())
        return false;
    for (const std::string& path : value.getMemberNames()) {
        FileOverride entry;
        if (!ReadFileOverride(value[path], &entry))
            return false;
        (*files)[path] = entry;
    }
    return true;
}

// Only GETs are counted, but a HEAD is held to the same count. With first 2, the GETs that find 0
// and 1 get the override and the third is plain; a HEAD in between uses nothing up. Counting
// happens for paths without "first" too, and the lock is released before any delay starts.
bool CFileRoute::Applies(const httplib::Request& request, const FileOverride& special)
{
    const std::lock_guard<std::mutex> lock(m_Mutex);
    uint64_t& gets = m_Gets[request.path];
    const uint64_t before = gets;
    if (request.method == "GET")
        ++gets;
    return !special.first || before < *special.first;
}

void CFileRoute::Answer(const httplib::Request& request, httplib::Response& response, const FileOverride& given)
{
    const FileOverride special = Applies(request, given) ? given : FileOverride{};
    if (special.delayMs && !m_Http.Pause(std::chrono::milliseconds(*special.delayMs)))
        return;
    const int status = special.status.value_or(200);
    // Comes before the file lookup, so a length can be reported for a path that has no file. A
    // HEAD carries no body, so the provider has nothing to send.
    if (special.headLength && request.method == "HEAD") {
        response.status = status;
        response.set_content_provider(static_cast<size_t>(*special.headLength), kBinaryType,
                                      [](size_t, size_t, httplib::DataSink&) { return false; });
        return;
    }
    auto data = std::make_shared<std::string>();
    const std::string path = m_Root + request.path;
    // The path check runs before the file system is touched. A "body" override still needs a real
    // file here, whereas a "status" override without one answers with that status and no page.
    if (!IsSafePath(request.path) || !IsRegularFile(path) || !ReadWholeFile(path, data.get())) {
        if (special.status)
            response.status = status;
        else
            AnswerNotFound(response);
        return;
    }
    if (special.body)
        *data = *special.body;
    // Left unset, the status is chosen by the server: 206 for a range it honours.
    if (special.status)
        response.status = status;
    if (special.ranges)
        response.set_header("Accept-Ranges", "bytes");
    // Stall wins over cut_after and pause_ms when several are given.
    if (special.stall) {
        CHttpService* http = &m_Http;
        response.set_content_provider(data->size(), kBinaryType, [http](size_t, size_t, httplib::DataSink& sink) {
            while (sink.is_writable() && http->Pause(kStallStep)) {
            }
            return false;
        });
    } else if (special.cutAfter || special.pauseMs) {
        AnswerShaped(data, special, response);
    } else {
        response.set_content(*data, kBinaryType);
    }
}

} // namespace services
