#pragma once

#include "netlib/src/HttpHeaders.h"
#include "netlib/src/NetworkData.h"
#include "netlib/src/converters/HttpGetQuery.h"
#include "netlib/src/converters/JsonObject.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The bytes of the exchange with the profile-save service: signed queries, the signed
// upload body, the "gzip" form of package data and the checks of a reply.
namespace profilelib::protocol {

enum ServerStatus : int {
    kOkServerStatus = 0,
    kConflictServerStatus = 500,
    kPackageNotFoundServerStatus = 501,
};

extern const char kSignatureHeader[]; // "X-Content-DSA"
extern const char kPackageVersionsKey[]; // "package_versions"

// A query that keeps its members in insertion order and signs them last with "hash".
class CSignedQuery {
public:
    void Set(const char* name, const std::string& value);
    // Adds "hash": MD5 of the values in ascending byte order of their names, then the key.
    void Sign(const std::string& key);
    netlib::NetworkData ToNetworkData() const { return m_Query.ToNetworkData(); }

private:
    netlib::converters::HttpGetQuery m_Query;
    std::vector<std::pair<std::string, std::string>> m_Members;
};

// Lower-case hexadecimal MD5 of the bytes followed by the key's bytes.
std::string Md5WithKey(const void* data, size_t size, const std::string& key);
// The signature of a body: Md5WithKey over its bytes.
std::string SignBody(const netlib::NetworkData& body, const std::string& key);

// The "gzip" form: {"gzip": [base64 of gzip level 9 of the styled JSON text]}.
netlib::converters::JsonObject WrapCompressed(const netlib::converters::JsonObject& data);
// The package data of a reply's package object: unwrapped from the "gzip" form when it
// has one, else the object itself. False when the "gzip" text is not a gzip stream of at
// most `outputLimit` bytes.
bool ReadPackageData(const netlib::converters::JsonObject& package, netlib::converters::JsonObject* data,
    uint32_t outputLimit);

// {"$set": {<packageId>: data, "package_versions": table}} in compact text with one line feed.
netlib::NetworkData MakeUploadBody(const std::string& packageId, const netlib::converters::JsonObject& data,
    const netlib::converters::JsonObject& packageVersions);

// What a completed reply gives: its "Response" object, or the failure to report.
struct ReplyCheck {
    bool ok = false;
    int errorCode = 0;   // SyncErrorCode, when not ok
    std::string message; // the failure text, when not ok
    bool notEnvelope = false; // the body held no "Response" object
    netlib::converters::JsonObject response;
};

// Checks a reply that arrived: the envelope, then (when verifying) its signature header.
// An envelope whose "Response" is empty is a failure too, so that no command ends unheard.
// errorKind is the operation's netlib::HttpError, quoted in the text of a reply that is
// no envelope and came with a status other than 200.
ReplyCheck CheckReply(int errorKind, int statusCode, const netlib::HttpHeaders& headers,
    const netlib::NetworkData& body, bool verify, const std::string& key);

} // namespace profilelib::protocol
