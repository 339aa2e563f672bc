// The bytes on the wire: signed queries, the signed upload body, transfer compression and
// the "gzip" form of package data, each checked here and by the stand-in.

#include "profilelib/tests/ClientFixture.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <ostream>
#include <string>

namespace profilelib::test {
namespace {

// What a gzip stream holds, unpacked by zlib itself.
std::string Gunzip(const std::string& packed)
{
    // 16 + MAX_WBITS makes zlib take the gzip wrapping alone, so a bare zlib or raw deflate stream
    // fails here.
    z_stream stream{};
    EXPECT_EQ(inflateInit2(&stream, 16 + MAX_WBITS), Z_OK);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    stream.avail_in = static_cast<uInt>(packed.size());
    std::string out;
    char block[4096];
    int result = Z_OK;
    // Each round appends just the part of the block that was filled. Input that ends early makes
    // inflate return Z_BUF_ERROR when it can go no further, which leaves the loop and fails the
    // check for Z_STREAM_END.
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(block);
        stream.avail_out = sizeof(block);
        result = inflate(&stream, Z_NO_FLUSH);
        out.append(block, sizeof(block) - stream.avail_out);
    }
    EXPECT_EQ(result, Z_STREAM_END);
    inflateEnd(&stream);
    return out;
}

std::string Gzip(const std::string& text)
{
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound, asked after deflateInit2, counts the gzip wrapper too. The buffer is thus big
    // enough for one deflate call with Z_FINISH to reach Z_STREAM_END; total_out then gives the
    // true length.
    std::string out(deflateBound(&stream, text.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

std::string Base64(const std::string& bytes)
{
    // Four characters for every three bytes begun, and one more for the NUL that EVP_EncodeBlock
    // writes: 4 bytes need 4 * 2 + 1 = 9. The returned length, 8 here, leaves the NUL out, so the
    // resize cuts it off.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(static_cast<size_t>(length));
    return out;
}

std::string FromBase64(const std::string& text)
{
    std::string out(text.size(), '\0');
    const int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
        reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    EXPECT_GE(length, 0);
    // EVP_DecodeBlock counts padding as zero bytes: four characters that end in == give 3, of
    // which 1 is data. The = signs in the last two places are subtracted, so the text must have at
    // least two characters.
    out.resize(static_cast<size_t>(length) - std::count(text.end() - 2, text.end(), '='));
    return out;
}

using ProfileWire = ProfileClientTest;

TEST_F(ProfileWire, RestoreSendsFourSignedMembersAndNoBody)
{
    const auto client = MakeClient(StatePath());
    CRecordingListener listener;
    client->Restore({"p", "", ""}, &listener, false, kLongLimit);
    ASSERT_TRUE(PumpUntil(*client, listener, 2));
    const std::vector<Json::Value> requests = m_service->Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["method"].asString(), "GET");
    EXPECT_EQ(requests[0]["target"].asString(), RestoreTarget(kUserId));
    EXPECT_EQ(requests[0]["body"].asString(), "");
    EXPECT_FALSE(requests[0]["hasSignature"].asBool());
    // The stand-in took the hash: an empty store answers "not found", a bad hash 401.
    EXPECT_EQ(listener.Calls()[1], "failed p 1 5 Package not found: p");
}

struct SBodyCase {
    const char* name;
    PackageKey package;
    std::string body; // the whole upload body as it must go out
};

std::ostream& operator<<(std::ostream& out, const SBodyCase& row) { return out << row.name; }

class ProfileUploadBody : public ProfileClientTest, public ::testing::WithParamInterface<SBodyCase> {};

TEST_P(ProfileUploadBody, IsTheGoldenTextSignedWithItsLineFeed)
{
    const SBodyCase& row = GetParam();
    const auto client = MakeClient(StatePath());
    // The data has a member named farm as well, like one of the packages, so the body shows that
    // package and data members stay on their own levels.
    CRecordingListener listener(R"({"coins":5,"farm":{"beds":[1,2]}})");
    client->Synchronize(row.package, &listener, kLongLimit);
    ASSERT_TRUE(PumpUntil(*client, listener, 3));
    const std::string id = row.package.ToString();
    EXPECT_EQ(listener.Calls()[2], "succeeded " + id + " 0 1");
    const std::vector<Json::Value> requests = m_service->Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["method"].asString(), "POST");
    EXPECT_EQ(requests[0]["target"].asString(), UpdateTarget(kUserId, 0));
    EXPECT_EQ(requests[0]["body"].asString(), row.body);
    // The signature is the MD5 of the body followed by the key, and row.body ends in the line
    // feed, so a body signed without it would not match.
    EXPECT_EQ(requests[0]["signature"].asString(), Md5Hex(row.body + kKey));
    EXPECT_EQ(requests[0]["contentEncoding"].asString(), "");
}

// Members go out sorted by name. farm sorts before package_versions and zoo_platform_pc_device_d1
// after it, so the two cases put the package on either side of the table.
INSTANTIATE_TEST_SUITE_P(Ids, ProfileUploadBody,
    ::testing::Values(
        SBodyCase{"PackageBeforeTheTable", {"farm", "", ""},
            R"({"$set":{"farm":{"coins":5,"farm":{"beds":[1,2]}},"package_versions":{"farm":{"02:00:00:00:00:0A":1}}}})"
            "\n"},
        SBodyCase{"PackageAfterTheTable", {"zoo", "pc", "d1"},
            R"({"$set":{"package_versions":{"zoo_platform_pc_device_d1":{"02:00:00:00:00:0A":1}},)"
            R"("zoo_platform_pc_device_d1":{"coins":5,"farm":{"beds":[1,2]}}}})"
            "\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProfileWire, AnEmptyKeyHashesAndSignsTheTextAlone)
{
    StartService({"", "", ""});
    const auto client = MakeClient(StatePath(), "");
    CRecordingListener listener;
    client->Synchronize({"p", "", ""}, &listener, kLongLimit);
    client->Restore({"p", "", ""}, &listener, false, kLongLimit);
    ASSERT_TRUE(PumpUntil(*client, listener, 5));
    EXPECT_EQ(listener.Calls()[2], "succeeded p 0 1");
    const std::vector<Json::Value> requests = m_service->Requests();
    ASSERT_EQ(requests.size(), 2u);
    const std::string body = R"({"$set":{"p":{},"package_versions":{"p":{"02:00:00:00:00:0A":1}}}})"
                             "\n";
    // The hashed text is update, app7, u42 and version 0 run together; the restore's further down
    // has no version and ends with u42.
    EXPECT_EQ(requests[0]["target"].asString(), "/?action=update&appid=app7&uid=u42&version=0&hash=" + Md5Hex("updateapp7u420"));
    EXPECT_EQ(requests[0]["body"].asString(), body);
    EXPECT_EQ(requests[0]["signature"].asString(), Md5Hex(body));
    EXPECT_EQ(requests[1]["target"].asString(), "/?action=get_save&appid=app7&uid=u42&hash=" + Md5Hex("get_saveapp7u42"));
}

TEST_F(ProfileWire, CompressedRequestsAreSignedOverTheUnpackedText)
{
    std::string rows = "[\"row\"";
    for (int i = 0; i < 500; ++i)
        rows += ",\"row\"";
    rows += "]";
    const auto client = MakeClient(StatePath());
    client->SetCompressRequests(true);
    CRecordingListener big(R"({"rows":)" + rows + "}");
    client->Synchronize({"p", "", ""}, &big, kLongLimit);
    ASSERT_TRUE(PumpUntil(*client, big, 3));
    EXPECT_EQ(big.Calls()[2], "succeeded p 0 1");
    const std::vector<Json::Value> requests = m_service->Requests();
    ASSERT_EQ(requests.size(), 1u);
    const std::string body = R"({"$set":{"p":{"rows":)" + rows + R"(},"package_versions":{"p":{"02:00:00:00:00:0A":1}}}})"
                             "\n";
    EXPECT_EQ(requests[0]["contentEncoding"].asString(), "gzip");
    EXPECT_EQ(requests[0]["body"].asString(), body); // unpacked by the stand-in
    // The signature covers the text before compression, so it does not depend on how the bytes
    // were packed.
    EXPECT_EQ(requests[0]["signature"].asString(), Md5Hex(body + kKey));
}

TEST_F(ProfileWire, TheGzipDataFormRoundTripsThroughTheService)
{
    const std::string data = R"({"coins":5,"name":"Ann","rows":[1,2,3]})";
    const auto client = MakeClient(StatePath());
    // Packs the package's value inside the JSON, unlike SetCompressRequests, which packs the whole
    // body for the transfer.
    client->SetCompressData(true);
    CRecordingListener listener(data);
    client->Synchronize({"p", "", ""}, &listener, kLongLimit);
    ASSERT_TRUE(PumpUntil(*client, listener, 3));
    ASSERT_EQ(listener.Calls()[2], "succeeded p 0 1");

    // On the wire: one base64 string of gzip of the indented text.
    const Json::Value sent = ParseJson(m_service->Requests()[0]["body"].asString())["$set"]["p"];
    ASSERT_EQ(sent.getMemberNames(), std::vector<std::string>{"gzip"});
    ASSERT_EQ(sent["gzip"].size(), 1u);
    EXPECT_EQ(Gunzip(FromBase64(sent["gzip"][0].asString())), Json::StyledWriter().write(ParseJson(data)));

    // Forced, since the tables agree after the upload and an unforced restore would succeed
    // without giving the data back.
    client->Restore({"p", "", ""}, &listener, true, kLongLimit);
    ASSERT_TRUE(PumpUntil(*client, listener, 5));
    EXPECT_EQ(listener.Calls()[4], "new p {} " + data + " 1");
}

TEST_F(ProfileWire, GzipDataMadeElsewhereIsRead)
{
    const std::string data = R"({"from":"zlib"})";
    m_service->SetControl(R"({"reply":{"status":0,"data":{"p":{"gzip":[")" + Base64(Gzip(data))
                          + R"("]},"package_versions":{}}}})");
    const auto client = MakeClient(StatePath());
    CRecordingListener listener;
    // SetCompressData is not called: reading the gzip form does not depend on it. The reply has no
    // version_info, so even an unforced restore delivers, and its empty table gives counter 0.
    client->Restore({"p", "", ""}, &listener, false, kLongLimit);
    ASSERT_TRUE(PumpUntil(*client, listener, 2));
    EXPECT_EQ(listener.Calls()[1], "new p {} " + data + " 0");
}

struct SBadGzipCase {
    const char* name;
    // Raw JSON, spliced into the reply as the value of gzip, so a case can also give something
    // other than an array.
    std::string gzipMember;
};

std::ostream& operator<<(std::ostream& out, const SBadGzipCase& row) { return out << row.name; }

class ProfileBadGzip : public ProfileClientTest, public ::testing::WithParamInterface<SBadGzipCase> {};

TEST_P(ProfileBadGzip, IsReportedNotDelivered)
{
    m_service->SetControl(R"({"reply":{"status":0,"data":{"p":{"gzip":)" + GetParam().gzipMember
                          + R"(},"package_versions":{}},"version_info":{"version":3}}})");
    const auto client = MakeClient(StatePath());
    CRecordingListener listener;
    // Forced and with a version in the reply, so what is left to fail is the data. The failure
    // follows the start directly, with no new call that carries partial data.
    client->Restore({"p", "", ""}, &listener, true, kLongLimit);
    ASSERT_TRUE(PumpUntil(*client, listener, 2));
    EXPECT_EQ(listener.Calls()[1], "failed p 1 1 Incoming gzipped data is invalid.");
}

// Each case breaks in another way: valid base64 around bytes with no gzip header, characters
// outside the base64 alphabet, a stream cut to 12 bytes, which is the 10-byte header and 2 bytes
// of data, and a plain string where an array is expected.
INSTANTIATE_TEST_SUITE_P(Cases, ProfileBadGzip,
    ::testing::Values(SBadGzipCase{"Base64OfPlainText", "[\"" + Base64("not gzip at all") + "\"]"},
        SBadGzipCase{"NoBase64", R"(["%%%"])"}, SBadGzipCase{"CutShort", "[\"" + Base64(Gzip("{\"a\":1}").substr(0, 12)) + "\"]"},
        SBadGzipCase{"NoArray", R"("H4sI")"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace profilelib::test
