/*
 * Carries one operation through a libcurl transfer. PrepareOperation configures the handle and
 * installs four callbacks, StartConnecting announces the start, and FinishOperation turns
 * libcurl's result codes into the operation's final state. In between, header lines go straight
 * into the operation, while body bytes go to the request's dataCallback or gather in m_Body until
 * the end. Cancellation is a flag that the callbacks test on entry, and again after user code has
 * run, because that code may itself cancel.
 */
#include "netlib/src/HttpOperationContext.h"

#include "gemkplatform/src/common/Log.h"
#include "netlib/src/GZip.h"
#include "netlib/src/detail/AnswerLimits.h"
#include "netlib/src/detail/HeaderLine.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace netlib {

namespace {

constexpr int64_t kTicksPerMillisecond = 10000;
constexpr int64_t kTicksPerSecond = 10000000;

// Clamps instead of wrapping: -5 becomes 0, and 3,000,000,000 becomes 2,147,483,647.
int32_t ToInt32(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, 0, std::numeric_limits<int32_t>::max()));
}

bool StartsWith(const std::string& text, const char* prefix)
{
    // A text shorter than the prefix simply compares unequal, so "HT" does not match "HTTP".
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// The bytes become the buffer's without a copy: the buffer's block owns the vector.
NetworkData ToNetworkData(std::vector<uint8_t>&& bytes)
{
    NetworkData data;
    if (bytes.empty())
        return data;
    auto owner = std::make_shared<std::vector<uint8_t>>(std::move(bytes));
    // The cast loses nothing for a collected body, because ReserveBody keeps it within a 32-bit
    // bound.
    data.size = static_cast<uint32_t>(owner->size());
    // An aliasing pointer: it points at the bytes but shares ownership of the vector, which is
    // freed with the last buffer that refers to it.
    data.data = std::shared_ptr<uint8_t>(owner, owner->data());
    return data;
}

} // namespace

HttpOperationContext::HttpOperationContext(std::shared_ptr<HttpOperation> operation)
    : m_Op(std::move(operation))
{
}

bool HttpOperationContext::PrepareOperation(CURL* reused)
{
    if (!m_Request.Init(reused)) {
        GEMK_LOG(gemk::log::Level::Error).Message("CurlRequest is failed to initialize");
        m_Op->SetError(kInternalHttpError);
        return false;
    }
    const HttpRequest& request = m_Op->GetRequest();
    m_Request.SetUrl(request.url);
    SetRequestHeaders();
    SetRequestLimits();
    m_Request.SetRange(request.rangeBegin, request.rangeEnd);
    m_Request.SetFollowLocation(request.followRedirects);

    // The callbacks hold a bare `this`, so the context must stay alive and in place for as long as
    // libcurl may call them.
    m_Request.SetProgressFunction([this](uint64_t total, uint64_t downloaded) { return OnProgress(total, downloaded); });
    m_Request.SetHeaderFunction([this](const std::string& line) { return OnHeader(line); });
    m_Request.SetWriteFunction([this](char* data, size_t size) { return OnWriteData(data, size); });
    m_Request.SetReadFunction([this](char* buffer, size_t capacity) { return OnReadData(buffer, capacity); });

    switch (request.method) {
    case kGetHttpMethod:
        m_Request.SetGet();
        break;
    case kHeadHttpMethod:
        m_Request.SetHead();
        break;
    case kPostHttpMethod: {
        // Must follow SetRequestHeaders, which clears the header list: packing the body may add
        // Content-Encoding to it.
        const uint64_t postSize = static_cast<uint64_t>(SetPostData());
        GEMK_CHECK_NE(postSize, 0, "Performing POST but postSize is incorrect");
        m_Request.SetPost(static_cast<int64_t>(postSize));
        break;
    }
    }
    return true;
}

void HttpOperationContext::SetRequestHeaders()
{
    const HttpRequest& request = m_Op->GetRequest();
    m_Request.ClearHeaders();
    for (const auto& [name, value] : request.headers)
        m_Request.AddHeader(name, value);
    // Only a collected body is unpacked, so a streamed one is never asked for in gzip form.
    if (request.headers.find("Accept-Encoding") == request.headers.end() && !request.dataCallback)
        m_Request.AddHeader("Accept-Encoding", "gzip");
}

void HttpOperationContext::SetRequestLimits()
{
    const HttpRequest& request = m_Op->GetRequest();
    // Durations count ticks of 100 nanoseconds: 50,000,000 ticks, or 5 seconds, become 5000
    // milliseconds here. The low-speed and keep-alive times below are divided down to whole
    // seconds, so a fraction is dropped.
    m_Request.SetTimeout(ToInt32(request.timeout.count() / kTicksPerMillisecond));
    m_Request.SetConnectTimeout(ToInt32(request.connectTimeout.count() / kTicksPerMillisecond));
    m_Request.SetLowSpeed(request.lowSpeedLimit, ToInt32(request.lowSpeedTime.count() / kTicksPerSecond));
    const TcpKeepAlive& keepAlive = request.tcpKeepAlive;
    m_Request.SetTcpKeepalive(keepAlive.enable, ToInt32(keepAlive.idleDelay.count() / kTicksPerSecond),
        ToInt32(keepAlive.interval.count() / kTicksPerSecond));
}

int64_t HttpOperationContext::SetPostData()
{
    const HttpRequest& request = m_Op->GetRequest();
    // An upload callback takes precedence: the request's body is then neither sent nor packed, and
    // the announced size is returned as it stands.
    if (request.uploadCallback)
        return request.uploadSize;
    NetworkData data = request.body;
    if (data.size != 0 && request.gzipBody) {
        const gzip::Result packed = gzip::Compress(data, 9);
        if (!packed.ok) {
            GEMK_LOG(gemk::log::Level::Error).Message("Failed to gzip request");
        } else if (packed.data.size < data.size) {
            data = packed.data;
            m_Request.AddHeader("Content-Encoding", "gzip");
        }
    }
    // Kept in the context because OnReadData copies from it piece by piece during the transfer.
    m_PostData = data;
    m_PostOffset = 0;
    return m_PostData.size;
}

bool HttpOperationContext::StartConnecting()
{
    m_Op->SetState(kConnectingHttpState);
    // The state callback run by SetState may have cancelled. FinishOperation tests the flag before
    // the result codes, so the OK values passed here still end in the cancelled state.
    if (m_Cancelled) {
        FinishOperation(CURLM_OK, CURLE_OK);
        return false;
    }
    return true;
}

bool HttpOperationContext::OnHeader(const std::string& line)
{
    if (m_Cancelled)
        return false;
    // A status line opens a block of headers and a blank line closes it; neither holds a name and
    // value, so only the status code is refreshed.
    if (StartsWith(line, "HTTP") || StartsWith(line, "\r\n")) {
        m_Op->SetStatusCode(m_Request.GetResponseCode());
        return true;
    }
    std::string name;
    std::string value;
    if (detail::ParseHeaderLine(line, name, value))
        m_Op->SetHeader(name, value);
    return true;
}

bool HttpOperationContext::CallHeadersAndSetExecutingState()
{
    const HttpState state = m_Op->GetState();
    GEMK_CHECK(state == kConnectingHttpState || state == kExecutingHttpState,
        "Wrong HttpState in CallHeadersAndSetExecutingState")
        .AddParam(gemk::log::Param("m_Op->m_State", static_cast<int32_t>(state)));
    // Makes the delivery happen once: later body pieces and the finishing methods call this method
    // again and stop here.
    if (state == kExecutingHttpState)
        return true;
    const auto milliseconds = static_cast<int32_t>(m_Request.GetTimeToFirstByte() * 1000.0f);
    // Stored before the state changes, so the state callback can already read it. A time of 0.25
    // seconds gives 250 milliseconds, or 2,500,000 ticks.
    m_Op->SetTimeToFirstByte(Duration(static_cast<int64_t>(milliseconds) * kTicksPerMillisecond));
    m_Op->SetState(kExecutingHttpState);
    if (m_Cancelled)
        return false;
    const HttpRequest& request = m_Op->GetRequest();
    if (!request.headersCallback)
        return true;
    const HttpResult result = m_Op->GetResult();
    const bool accepted = request.headersCallback(result.statusCode, result.headers);
    return accepted && !m_Cancelled;
}

size_t HttpOperationContext::OnWriteData(const char* data, size_t size)
{
    // libcurl takes any count other than `size` as a write error. One more than `size` differs
    // even for an empty piece, where returning 0 would mean success.
    const size_t refused = size + 1;
    if (m_Cancelled || !CallHeadersAndSetExecutingState())
        return refused;
    const HttpRequest& request = m_Op->GetRequest();
    if (request.dataCallback) {
        const bool accepted = request.dataCallback(data, static_cast<uint32_t>(size));
        return accepted && !m_Cancelled ? size : refused;
    }
    if (!ReserveBody(size))
        return refused;
    m_Body.insert(m_Body.end(), data, data + size);
    return size;
}

bool HttpOperationContext::ReserveBody(size_t more)
{
    const uint64_t limit = m_Op->GetRequest().maxAnswerSize;
    // The declared length is checked first, so that the transfer ends before its body comes.
    const uint64_t declared = m_Body.empty() ? m_Request.GetContentLength() : 0;
    // The second test also catches a body that outgrows its declared length: with a limit of 1000,
    // 600 bytes held and 500 arriving, 1100 is refused. The sizes are those received, before any
    // unpacking.
    if (declared > limit || m_Body.size() + more > limit) {
        m_TooLarge = true;
        GEMK_LOG(gemk::log::Level::Error) << "answer larger than" << limit << "bytes";
        return false;
    }
    // One allocation instead of repeated growth. The test above has already held `declared` to the
    // limit, so an answer cannot make this reserve more.
    if (declared > m_Body.capacity())
        m_Body.reserve(static_cast<size_t>(declared));
    return true;
}

size_t HttpOperationContext::OnReadData(char* buffer, size_t capacity)
{
    if (m_Cancelled)
        return CURL_READFUNC_ABORT;
    const HttpRequest& request = m_Op->GetRequest();
    if (request.uploadCallback) {
        // Never more than the announced size, whatever the callback could give.
        const uint64_t remaining = static_cast<uint64_t>(std::max<int64_t>(request.uploadSize, 0)) - m_PostOffset;
        // With 1000 bytes announced, 900 sent and a larger buffer, the callback is offered 100.
        // Once nothing remains, the 0 returned below tells libcurl that the upload has ended.
        const auto room = static_cast<uint32_t>(std::min<uint64_t>({capacity, remaining, std::numeric_limits<uint32_t>::max()}));
        if (room == 0)
            return 0;
        // The callback's count is capped as well, so m_PostOffset cannot pass uploadSize and make
        // the unsigned subtraction above wrap.
        const uint32_t written = std::min(request.uploadCallback(buffer, room), room);
        if (m_Cancelled)
            return CURL_READFUNC_ABORT;
        m_PostOffset += written;
        return written;
    }
    // A 1000-byte body read through a 400-byte buffer goes out as 400, 400 and 200, then 0 to end
    // it.
    const size_t count = static_cast<size_t>(std::min<uint64_t>(capacity, m_PostData.size - m_PostOffset));
    if (count != 0)
        std::memcpy(buffer, m_PostData.data.get() + m_PostOffset, count);
    m_PostOffset += count;
    return count;
}

int HttpOperationContext::OnProgress(uint64_t total, uint64_t downloaded)
{
    // A nonzero result makes libcurl abort. It calls this function even while no data moves, so a
    // stalled transfer notices the cancellation too.
    if (m_Cancelled)
        return 1;
    m_Op->SetProgress({downloaded, total, m_Request.GetDownloadSpeed()});
    return 0;
}

// The one member another thread calls: it only raises the flag the worker's callbacks test.
void HttpOperationContext::Cancel()
{
    m_Cancelled = true;
}

bool HttpOperationContext::IsResponseGzipped() const
{
    // GetResult returns a copy, so the headers are kept in a local for `found` to point into.
    const HttpHeaders headers = m_Op->GetResult().headers;
    const auto found = headers.find("Content-Encoding");
    // The whole value must match: "GZIP" does, a list such as "gzip, br" does not.
    return found != headers.end() && EqualsIgnoringCase(found->second, "gzip");
}

// The order of the tests decides the outcome. Cancellation comes first because it stops the
// transfer through the same libcurl errors as a refusing callback, and the size bound comes before
// the general write error because both arrive as CURLE_WRITE_ERROR.
void HttpOperationContext::FinishOperation(CURLMcode multiCode, CURLcode easyCode)
{
    if (m_Cancelled) {
        m_Op->SetState(kCancelledHttpState);
    } else if (multiCode != CURLM_OK) {
        m_Op->SetError(kInternalHttpError);
    } else if (easyCode == CURLE_WRITE_ERROR && m_TooLarge) {
        if (m_Op->HasHeaders())
            CallHeadersAndSetExecutingState();
        m_Op->SetError(kAnswerTooLargeHttpError);
    } else if (easyCode == CURLE_TOO_MANY_REDIRECTS) {
        GEMK_LOG(gemk::log::Level::Error) << "more than" << kMaxRedirects << "redirects";
        m_Op->SetError(kTooManyRedirectsHttpError);
    } else if (easyCode == CURLE_WRITE_ERROR || easyCode == CURLE_ABORTED_BY_CALLBACK) {
        if (m_Op->HasHeaders())
            CallHeadersAndSetExecutingState();
        m_Op->SetError(kAbortedHttpError);
    } else if (easyCode == CURLE_OPERATION_TIMEDOUT) {
        m_Op->SetError(kTimeoutHttpError);
    } else if (easyCode != CURLE_OK) {
        m_Op->SetError(kTransferHttpError);
    } else {
        FinishSucceeded();
    }
}

void HttpOperationContext::FinishSucceeded()
{
    // An answer without a body never reached OnWriteData, so its headers are delivered here;
    // otherwise this call finds the executing state and does nothing.
    if (m_Op->HasHeaders())
        CallHeadersAndSetExecutingState();
    m_Op->SetProgress({m_Request.GetDownloadedSize(), m_Request.GetContentLength(), m_Request.GetDownloadSpeed()});
    NetworkData body = ToNetworkData(std::move(m_Body));
    // An answer without body bytes (HEAD, 204) has nothing to unpack, whatever it declares.
    if (body.size != 0 && IsResponseGzipped()) {
        // The received size says little about the unpacked one, so the output is bounded again, by
        // the smaller of the request's limit and the general one.
        const uint32_t limit = std::min(m_Op->GetRequest().maxAnswerSize, detail::GetMaxDecodedAnswer());
        const gzip::Result unpacked = gzip::Decompress(body, limit);
        // Bytes decoded before a failure are dropped: the operation fails without a body.
        if (!unpacked.ok) {
            GEMK_LOG(gemk::log::Level::Check).Message("GZip decompress failed");
            m_Op->SetError(kTransferHttpError);
            return;
        }
        body = unpacked.data;
    }
    // Stored before the final state, so whoever learns of completion finds the body in place.
    m_Op->SetBody(body);
    m_Op->SetState(kCompletedHttpState);
}

} // namespace netlib
