#pragma once

#include <httplib.h>

#include <json/value.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace services {

class CHttpService;

// How one file path is served differently from a plain file:
//   {"status": 500, "head_length": 4096, "cut_after": 10, "pause_ms": 50,
//    "delay_ms": 200, "stall": true, "body": "other bytes", "first": 2, "ranges": true}
// With "first" the override holds for the first K GET requests of the path only.
struct FileOverride {
    std::optional<int> status;          // answered with this status (and the file, if any)
    std::optional<uint64_t> headLength; // the length a HEAD reports, no file needed
    std::optional<uint64_t> cutAfter;   // GET announces the whole file, sends this many bytes
    std::optional<uint64_t> pauseMs;    // GET sends 1 KiB pieces with this pause before each
    std::optional<uint64_t> delayMs;    // the answer waits this long before its headers
    bool stall = false;                 // headers go out, then no byte until the service stops
    std::optional<std::string> body;    // served in place of the file's bytes
    std::optional<uint64_t> first;      // only the first K GET requests
    bool ranges = false;                // the file's answer announces "Accept-Ranges: bytes"
};

// False when the value is not such an override.
bool ReadFileOverride(const Json::Value& value, FileOverride* out);
// A "files" object: path to override. False when any member is not one.
bool ReadFileOverrides(const Json::Value& value, std::map<std::string, FileOverride>* files);

// The stand-ins' file route: GET and HEAD of the files below a root folder, looked up by
// the path without its query, ranges honoured and Content-Length always sent, shaped by
// the path's override. Paths leaving the root are not found.
class CFileRoute {
public:
    CFileRoute(std::string rootFolder, CHttpService& http) : m_Root(std::move(rootFolder)), m_Http(http) {}

    // `special` is the path's override from the stand-in's current script, if any.
    void Answer(const httplib::Request& request, httplib::Response& response, const FileOverride& special);

private:
    // Counts a GET of the path; true when its override still holds.
    bool Applies(const httplib::Request& request, const FileOverride& special);

    std::string m_Root;
    CHttpService& m_Http;
    std::mutex m_Mutex;
    std::map<std::string, uint64_t> m_Gets; // GET requests so far, by path
};

} // namespace services
