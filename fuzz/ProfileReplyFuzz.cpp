// The profile client's reply reading: the first byte picks the HTTP status, whether the
// reply is verified and whether it carries its true signature; the rest is the body. A
// reply that passes has its packages unpacked and its version table merged.
#include "profilelib/src/PackageVersions.h"
#include "profilelib/src/SyncProtocol.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

const char kKey[] = "fuzz";
// Far below the client's bound, so that a run stays short.
const uint32_t kOutputLimit = 1u << 20;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    using namespace profilelib;
    const uint8_t flags = data[0];
    const netlib::NetworkData body(data + 1, static_cast<uint32_t>(size - 1));
    netlib::HttpHeaders headers;
    if (flags & 2)
        headers[protocol::kSignatureHeader] = protocol::SignBody(body, kKey);
    const int status = (flags & 4) ? 404 : 200;
    const protocol::ReplyCheck check = protocol::CheckReply(0, status, headers, body, (flags & 1) != 0, kKey);
    if (!check.ok)
        return 0;
    const netlib::converters::JsonObject replyData = check.response.GetValue<netlib::converters::JsonObject>("data");
    PackageVersions versions;
    versions.SetDeviceId("02:00:00:00:00:0A");
    versions.IncrementVersion("farm");
    const netlib::converters::JsonObject table =
        replyData.GetValue<netlib::converters::JsonObject>(protocol::kPackageVersionsKey);
    for (const std::string& id : replyData.GetKeys()) {
        netlib::converters::JsonObject package;
        protocol::ReadPackageData(replyData.GetValue<netlib::converters::JsonObject>(id.c_str()), &package,
            kOutputLimit);
        versions.UpdateFromServer(id, table);
    }
    return 0;
}
