#pragma once

#include "services/common/HttpService.h"

#include <json/value.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace services {

struct ProfileServiceOptions {
    std::string secret;      // signs queries, uploads and replies
    std::string controlPath; // the switches, read again for every request; empty: none
    std::string capturePath; // every request as one JSON line; empty: none
    HttpServiceOptions http;
};

// One service URL: "action=update" (POST, the upload body signed in "X-Content-DSA") and
// "action=get_save" (GET), each with a query signed by "hash". It keeps, per application
// and user, a save version V, the data of each package and the version table of the last
// accepted upload:
//   update with "version" == V: stored, V + 1, {"status": 0, "version_info": {"version": V}};
//   update with another version: {"status": 500, "data": {<package>, "package_versions"},
//       "version_info": {"version": V}} (the package only when stored);
//   get_save: {"status": 0, "data": {...}, "version_info"} when the user holds packages,
//       else {"status": 501}. "data" holds every stored package and the version table of
//       the last upload.
// A bad query hash or body signature gets {"status": 401, "message": ...}. Every reply
// body is signed in "X-Content-DSA".
//
// The control file, a JSON object, changes the answers:
//   "signature": "omit" | "corrupt" | "upper"   the reply's header left out or spoiled
//   "versionInfo": false                         a service without save versions: replies
//                                                without "version_info", no conflicts
//   "reply": {...}                               this "Response" object instead
//   "body": "text", "status": 404                this body, not an envelope, at this status
//   "stallMs": N                                 waits first (at most a minute)
//   "once": true                                 the file is removed after this request
class CProfileService {
public:
    explicit CProfileService(ProfileServiceOptions options);

    bool IsValid() const { return m_http.IsValid(); }
    int Run(const CStopSignal& stop) { return m_http.Run(stop, "profile_service"); }

private:
    struct User {
        uint64_t version = 0;
        std::map<std::string, Json::Value> packages; // as uploaded, plain or in the "gzip" form
        Json::Value table = Json::Value(Json::objectValue);
    };

    void Answer(const httplib::Request& request, httplib::Response& response);
    Json::Value ReadControl();
    void Capture(const httplib::Request& request);
    bool IsQuerySigned(const httplib::Params& query) const;
    Json::Value Update(const httplib::Request& request, const std::string& version, User& user) const;
    static Json::Value GetSave(const User& user);
    static Json::Value VersionInfo(const User& user);
    void Send(const Json::Value& control, const std::string& body, int status, httplib::Response& response) const;

    ProfileServiceOptions m_options;
    CHttpService m_http;
    std::mutex m_lock; // guards m_users and the capture file
    std::map<std::string, User> m_users; // by appid "\n" uid
};

} // namespace services
