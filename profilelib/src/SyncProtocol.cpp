/*
 * Turns commands into signed request bytes, and replies into either a response object or an error
 * code with its text. Queries and bodies go through the same keyed MD5, so both ends must hold the
 * same key and hash the very same bytes. For an upload the caller wraps the data if wanted, builds
 * the body and signs the result; for a reply it runs CheckReply first and ReadPackageData on the
 * package object afterwards.
 */
#include "profilelib/src/SyncProtocol.h"

#include "profilelib/src/ISyncServerClient.h"

#include "netlib/src/GZip.h"
#include "netlib/src/Hash.h"

#include <algorithm>
#include <memory>

namespace profilelib::protocol {

using netlib::NetworkData;
using netlib::converters::JsonObject;

const char kSignatureHeader[] = "X-Content-DSA";
const char kPackageVersionsKey[] = "package_versions";

namespace {

const char kGzipKey[] = "gzip";
const char kResponseKey[] = "Response";
const char kNoResponse[] = "'Response' element not found";

NetworkData DataOf(const std::string& text)
{
    return NetworkData(text.data(), static_cast<uint32_t>(text.size()));
}

ReplyCheck Failure(int code, std::string message)
{
    ReplyCheck check;
    check.errorCode = code;
    check.message = std::move(message);
    return check;
}

} // namespace

// The value is kept twice: in the query that is sent and in the list that Sign hashes. A name set
// twice would have both values hashed.
void CSignedQuery::Set(const char* name, const std::string& value)
{
    m_Query[name] = value;
    m_Members.emplace_back(name, value);
}

// Call it after the last Set, since later members would not be covered. With action=update,
// appid=7, uid=bob and version=3 the hashed text is "update7bob3" followed by the key; names and
// separators take no part.
void CSignedQuery::Sign(const std::string& key)
{
    // Sorting a copy leaves the members in the order they were set.
    std::vector<std::pair<std::string, std::string>> sorted = m_Members;
    std::stable_sort(sorted.begin(), sorted.end(),
        [](const auto& left, const auto& right) { return left.first < right.first; });
    std::string text;
    for (const auto& member : sorted)
        text += member.second;
    m_Query["hash"] = Md5WithKey(text.data(), text.size(), key);
}

std::string Md5WithKey(const void* data, size_t size, const std::string& key)
{
    // An int array gives the context its alignment, and the extra element makes up for the
    // division rounding down: 90 bytes with 4-byte ints would need 23 elements, not 22.
    const auto context = std::make_unique<int[]>(netlib::hash::Md5::ContextSize / sizeof(int) + 1);
    uint8_t digest[netlib::hash::Md5::DigestSize] = {};
    netlib::hash::Md5::Init(context.get());
    if (size != 0)
        netlib::hash::Md5::Update(context.get(), data, size);
    if (!key.empty())
        netlib::hash::Md5::Update(context.get(), key.data(), key.size());
    netlib::hash::Md5::Final(digest, context.get());
    return netlib::ToHexString(NetworkData(digest, sizeof(digest)));
}

std::string SignBody(const NetworkData& body, const std::string& key)
{
    // An empty body is signed too; its hash then covers the key alone.
    return Md5WithKey(body.IsEmpty() ? nullptr : body.data.get(), body.IsEmpty() ? 0 : body.size, key);
}

JsonObject WrapCompressed(const JsonObject& data)
{
    const netlib::gzip::Result packed = netlib::gzip::Compress(DataOf(data.ToStyledString()), 9);
    JsonObject wrapped;
    wrapped.SetValue(kGzipKey, packed.data); // the compressor's result as it comes
    return wrapped;
}

// On failure the caller's object is left as it was.
bool ReadPackageData(const JsonObject& package, JsonObject* data, uint32_t outputLimit)
{
    if (!package.HasValue(kGzipKey)) {
        *data = package;
        return true;
    }
    const netlib::gzip::Result unpacked =
        netlib::gzip::Decompress(package.GetValue<NetworkData>(kGzipKey), outputLimit);
    if (!unpacked.ok)
        return false;
    const JsonObject parsed(unpacked.data);
    // A text that is no JSON object gives an object without members.
    *data = parsed.GetJsonValue().isObject() ? parsed : JsonObject();
    return true;
}

NetworkData MakeUploadBody(const std::string& packageId, const JsonObject& data, const JsonObject& packageVersions)
{
    JsonObject set;
    set[packageId.c_str()] = data.GetJsonValue();
    set[kPackageVersionsKey] = packageVersions.GetJsonValue();
    JsonObject body;
    body["$set"] = set.GetJsonValue();
    return body.ToNetworkData();
}

ReplyCheck CheckReply(int errorKind, int statusCode, const netlib::HttpHeaders& headers, const NetworkData& body,
    bool verify, const std::string& key)
{
    const JsonObject reply(body);
    // An envelope is judged by its content alone: the HTTP status is looked at only when there is
    // none. The signature covers the whole body as received, not just the inner object.
    if (reply.GetValueType(kResponseKey) == JsonObject::kObjectValue) {
        if (verify) {
            const auto header = headers.find(kSignatureHeader);
            if (header == headers.end())
                return Failure(kBadResponseError, "'X-Content-DSA' field not found");
            if (header->second != SignBody(body, key))
                return Failure(kBadResponseError, "Response has invalid signature.");
        }
        ReplyCheck check;
        check.response = reply.GetValue<JsonObject>(kResponseKey);
        if (check.response.IsEmpty())
            return Failure(kBadResponseError, kNoResponse);
        check.ok = true;
        return check;
    }
    // One wording for every status but 200, those below 400 included.
    ReplyCheck check = statusCode == 200
        ? Failure(kBadResponseError, kNoResponse)
        : Failure(kBadResponseError,
              "Response error code: " + std::to_string(errorKind) + ". HTTP response code is >= 400. It is: "
                  + std::to_string(statusCode) + ". Content: " + NetworkData::ToString(body));
    // Set on this path only; a bad signature or an empty "Response" leaves it false.
    check.notEnvelope = true;
    return check;
}

} // namespace profilelib::protocol
