/*
 * Sets up a libcurl easy handle for an HTTP(S) transfer and reads the transfer's figures back.
 * Init has to succeed first; SetGet, SetHead or SetPost comes after the headers and limits,
 * because it is the step that passes them to libcurl. During the transfer libcurl calls the
 * trampolines, which forward to function objects stored in the request, so the request has to
 * outlive the transfer. Afterwards Release hands the handle on for reuse, or the destructor frees
 * it.
 */
#include "netlib/src/CurlRequest.h"

#include "gemkplatform/src/common/Log.h"
#include "gemkplatform/src/common/Version.h"
#include "netlib/src/detail/TrustBundle.h"

#include <cstring>

namespace netlib {

namespace {

// Serves uploads and downloads alike. For a download, a return below the offered byte count makes
// libcurl fail the transfer; for an upload it is the number of bytes filled in, and 0 ends the
// body.
size_t DataTrampoline(char* data, size_t size, size_t count, void* function)
{
    const size_t bytes = size * count;
    if (!function)
        return bytes;
    return (*static_cast<CurlRequest::DataFunction*>(function))(data, bytes);
}

size_t HeaderTrampoline(char* data, size_t size, size_t count, void* function)
{
    const size_t bytes = size * count;
    if (!function)
        return bytes;
    // The line is not zero-terminated, so its length is passed along. A refusal has to differ from
    // the byte count: 17 bytes give 18, and 0 bytes give 1, where a plain 0 would pass as success.
    const std::string line(data, bytes);
    return (*static_cast<CurlRequest::HeaderFunction*>(function))(line) ? bytes : bytes + 1;
}

// libcurl calls this regularly even while no data moves, so a stalled transfer can still be
// aborted from here.
int ProgressTrampoline(void* function, curl_off_t downloadTotal, curl_off_t downloaded, curl_off_t, curl_off_t)
{
    if (!function)
        return 0;
    const auto total = static_cast<uint64_t>(downloadTotal > 0 ? downloadTotal : 0);
    const auto done = static_cast<uint64_t>(downloaded > 0 ? downloaded : 0);
    return (*static_cast<CurlRequest::ProgressFunction*>(function))(total, done);
}

// Fixed for every transfer: peers are verified against the embedded bundle alone,
// only HTTP(S) is spoken, also after a redirect, and no signal is raised across threads.
CURLcode SetTransportOptions(CURL* handle)
{
    // The first option that fails skips the others, and its code makes Init fail.
    CURLcode code = curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    if (code == CURLE_OK)
        code = curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    if (code == CURLE_OK)
        code = curl_easy_setopt(handle, CURLOPT_SSLCERTTYPE, "PEM");
    // Needs a TLS backend that offers this callback, such as OpenSSL; with others the option
    // fails, and Init with it.
    if (code == CURLE_OK)
        code = curl_easy_setopt(handle, CURLOPT_SSL_CTX_FUNCTION, &detail::LoadTrustBundle);
    // No compiled-in store beside the bundle, and no store cached across contexts:
    // each TLS context is filled by the callback above.
    if (code == CURLE_OK)
        code = curl_easy_setopt(handle, CURLOPT_CAINFO, static_cast<char*>(nullptr));
    if (code == CURLE_OK)
        code = curl_easy_setopt(handle, CURLOPT_CAPATH, static_cast<char*>(nullptr));
    if (code == CURLE_OK)
        code = curl_easy_setopt(handle, CURLOPT_CA_CACHE_TIMEOUT, 0L);
    if (code == CURLE_OK)
        code = curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    if (code == CURLE_OK)
        code = curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    if (code == CURLE_OK)
        code = curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    return code;
}

// Installs the functions only; the object each one forwards to is set by the matching setter of
// the request.
CURLcode SetCallbackOptions(CURL* handle)
{
    CURLcode code = curl_easy_setopt(handle, CURLOPT_READFUNCTION, &DataTrampoline);
    if (code == CURLE_OK)
        code = curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &DataTrampoline);
    if (code == CURLE_OK)
        code = curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &HeaderTrampoline);
    if (code == CURLE_OK)
        code = curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &ProgressTrampoline);
    // libcurl's default is 1, which would leave the progress function uncalled.
    if (code == CURLE_OK)
        code = curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    return code;
}

// The figure as a count: libcurl gives -1 while it is unknown.
uint64_t CountInfo(CURL* handle, CURLINFO info)
{
    // curl_easy_getinfo is variadic and cannot check the pointer, so the figure asked for has to
    // be one that libcurl writes as curl_off_t.
    curl_off_t value = 0;
    if (!handle || curl_easy_getinfo(handle, info, &value) != CURLE_OK || value < 0)
        return 0;
    return static_cast<uint64_t>(value);
}

// The time figures asked for here are in microseconds; 0 stands for no handle or a failed query.
curl_off_t TimeInfo(CURL* handle, CURLINFO info)
{
    curl_off_t value = 0;
    if (!handle || curl_easy_getinfo(handle, info, &value) != CURLE_OK)
        return 0;
    return value;
}

} // namespace

// strchr also matches the terminating zero, so zero bytes are dropped too. "Lib/1.2 (x64)" becomes
// "Lib1.2 x64".
std::string MakeUserAgent(const std::string& banner)
{
    static const char kSeparators[] = "()<>@,;:\\\"/[]?={}";
    std::string agent;
    for (const char c : banner) {
        if (!std::strchr(kSeparators, c))
            agent += c;
    }
    return agent;
}

// libcurl holds a pointer to the header list, not a copy, so the transfer has to be over before
// the list is freed.
CurlRequest::~CurlRequest()
{
    ClearHeaders();
    if (m_Handle)
        curl_easy_cleanup(m_Handle);
}

// Call it on a request without a handle, as m_Handle is overwritten. A reused handle belongs to
// the request from here on, even when false is returned: the destructor then frees it.
bool CurlRequest::Init(CURL* reused)
{
    if (reused)
        curl_easy_reset(reused);
    m_Handle = reused ? reused : curl_easy_init();
    if (!m_Handle)
        return false;
    if (SetCallbackOptions(m_Handle) != CURLE_OK || SetTransportOptions(m_Handle) != CURLE_OK)
        return false;
    // Built once, on the first call; libcurl copies the string.
    static const std::string agent = MakeUserAgent(gemk::GetVersionString());
    return curl_easy_setopt(m_Handle, CURLOPT_USERAGENT, agent.c_str()) == CURLE_OK;
}

// The released handle still points at this request's callbacks and freed headers, so it must be
// reset, as Init does, before it runs again.
CURL* CurlRequest::Release()
{
    CURL* const handle = m_Handle;
    m_Handle = nullptr;
    ClearHeaders();
    return handle;
}

// libcurl copies the string but does not parse it yet; a malformed URL shows up only when the
// transfer starts.
bool CurlRequest::SetUrl(const std::string& url)
{
    return curl_easy_setopt(m_Handle, CURLOPT_URL, url.c_str()) == CURLE_OK;
}

void CurlRequest::AddHeader(const std::string& name, const std::string& value)
{
    // To libcurl, "Name:" with nothing after it means leaving out its own header of that name, not
    // sending an empty one.
    const std::string line = value.empty() ? name + ":" : name + ": " + value;
    // A failed append returns null and leaves the old list intact, so only the new header is lost.
    if (curl_slist* list = curl_slist_append(m_Headers, line.c_str()))
        m_Headers = list;
}

void CurlRequest::ClearHeaders()
{
    curl_slist_free_all(m_Headers);
    m_Headers = nullptr;
}

// -1 leaves a side open: (0, 499) gives "0-499", (500, -1) gives "500-", and (-1, 500) gives
// "-500", the last 500 bytes. With both at -1 an earlier range is removed.
bool CurlRequest::SetRange(int64_t first, int64_t last)
{
    if (first == -1 && last == -1)
        return curl_easy_setopt(m_Handle, CURLOPT_RANGE, static_cast<char*>(nullptr)) == CURLE_OK;
    std::string range;
    if (first != -1)
        range += std::to_string(first);
    range += "-";
    if (last != -1)
        range += std::to_string(last);
    return curl_easy_setopt(m_Handle, CURLOPT_RANGE, range.c_str()) == CURLE_OK;
}

bool CurlRequest::SetFollowLocation(bool follow)
{
    return curl_easy_setopt(m_Handle, CURLOPT_FOLLOWLOCATION, follow ? 1L : 0L) == CURLE_OK
        && curl_easy_setopt(m_Handle, CURLOPT_MAXREDIRS, kMaxRedirects) == CURLE_OK;
}

void CurlRequest::SetTimeout(int32_t milliseconds)
{
    m_Timeout = {true, milliseconds, 0};
}

void CurlRequest::SetConnectTimeout(int32_t milliseconds)
{
    m_ConnectTimeout = {true, milliseconds, 0};
}

void CurlRequest::SetLowSpeed(int32_t bytesPerSecond, int32_t seconds)
{
    // The rate goes into value and the period into seconds: (100, 30) ends a transfer that stays
    // below 100 bytes per second for 30 seconds.
    m_LowSpeed = {true, bytesPerSecond, seconds};
}

void CurlRequest::SetTcpKeepalive(bool enable, int32_t idleSeconds, int32_t intervalSeconds)
{
    // Off is libcurl's default, which every handle starts from.
    if (!enable)
        return;
    CURLcode ret = curl_easy_setopt(m_Handle, CURLOPT_TCP_KEEPALIVE, enable ? 1L : 0L);
    GEMK_CHECK_EQ(ret, CURLE_OK, "Failed to set CURLOPT_TCP_KEEPALIVE").AddParam(gemk::log::Param("enable", enable));
    // Idle time before the first probe; the interval below is the gap between further probes.
    ret = curl_easy_setopt(m_Handle, CURLOPT_TCP_KEEPIDLE, static_cast<long>(idleSeconds));
    GEMK_CHECK_EQ(ret, CURLE_OK, "Failed to set CURLOPT_TCP_KEEPIDLE").AddParam(gemk::log::Param("idleDelay", idleSeconds));
    ret = curl_easy_setopt(m_Handle, CURLOPT_TCP_KEEPINTVL, static_cast<long>(intervalSeconds));
    GEMK_CHECK_EQ(ret, CURLE_OK, "Failed to set CURLOPT_TCP_KEEPINTVL").AddParam(gemk::log::Param("interval", intervalSeconds));
}

CURLcode CurlRequest::SetGet()
{
    const CURLcode code = curl_easy_setopt(m_Handle, CURLOPT_HTTPGET, 1L);
    return code == CURLE_OK ? ApplyCommonOptions() : code;
}

CURLcode CurlRequest::SetHead()
{
    const CURLcode code = curl_easy_setopt(m_Handle, CURLOPT_NOBODY, 1L);
    return code == CURLE_OK ? ApplyCommonOptions() : code;
}

// The Expect header has to join the list before ApplyCommonOptions, which hands the list to
// libcurl.
CURLcode CurlRequest::SetPost(int64_t size)
{
    CURLcode code = curl_easy_setopt(m_Handle, CURLOPT_POST, 1L);
    // An empty Expect header: no 100-continue round trip before the body.
    AddHeader("Expect", "");
    if (code == CURLE_OK)
        code = curl_easy_setopt(m_Handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(size));
    return code == CURLE_OK ? ApplyCommonOptions() : code;
}

// Sends each stored limit once. The pending flag is cleared only after libcurl accepts the value,
// so a failed limit is tried again by the next method setter.
CURLcode CurlRequest::ApplyCommonOptions()
{
    CURLcode code = CURLE_OK;
    if (m_Timeout.pending) {
        code = curl_easy_setopt(m_Handle, CURLOPT_TIMEOUT_MS, m_Timeout.value);
        if (code != CURLE_OK)
            return code;
        m_Timeout.pending = false;
    }
    if (m_ConnectTimeout.pending) {
        code = curl_easy_setopt(m_Handle, CURLOPT_CONNECTTIMEOUT_MS, m_ConnectTimeout.value);
        if (code != CURLE_OK)
            return code;
        m_ConnectTimeout.pending = false;
    }
    if (m_LowSpeed.pending) {
        code = curl_easy_setopt(m_Handle, CURLOPT_LOW_SPEED_LIMIT, m_LowSpeed.value);
        if (code == CURLE_OK)
            code = curl_easy_setopt(m_Handle, CURLOPT_LOW_SPEED_TIME, m_LowSpeed.seconds);
        if (code != CURLE_OK)
            return code;
        m_LowSpeed.pending = false;
    }
    // Set on each call, pending limits or not, because the list head changes when the list is
    // cleared and refilled; null means no custom headers.
    return curl_easy_setopt(m_Handle, CURLOPT_HTTPHEADER, m_Headers);
}

// libcurl gets the address of the member, not of the argument, so the caller's function may go
// away. An empty function becomes null, which the trampoline checks for.
void CurlRequest::SetReadFunction(const DataFunction& function)
{
    m_ReadFunction = function;
    curl_easy_setopt(m_Handle, CURLOPT_READDATA, m_ReadFunction ? &m_ReadFunction : nullptr);
}

void CurlRequest::SetWriteFunction(const DataFunction& function)
{
    m_WriteFunction = function;
    curl_easy_setopt(m_Handle, CURLOPT_WRITEDATA, m_WriteFunction ? &m_WriteFunction : nullptr);
}

void CurlRequest::SetHeaderFunction(const HeaderFunction& function)
{
    m_HeaderFunction = function;
    curl_easy_setopt(m_Handle, CURLOPT_HEADERDATA, m_HeaderFunction ? &m_HeaderFunction : nullptr);
}

void CurlRequest::SetProgressFunction(const ProgressFunction& function)
{
    m_ProgressFunction = function;
    curl_easy_setopt(m_Handle, CURLOPT_XFERINFODATA, m_ProgressFunction ? &m_ProgressFunction : nullptr);
}

// The code of the last response received, or 0 when there is none yet.
int32_t CurlRequest::GetResponseCode() const
{
    long code = 0;
    if (!m_Handle || curl_easy_getinfo(m_Handle, CURLINFO_RESPONSE_CODE, &code) != CURLE_OK)
        return 0;
    return static_cast<int32_t>(code);
}

uint64_t CurlRequest::GetContentLength() const
{
    return CountInfo(m_Handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T);
}

uint64_t CurlRequest::GetDownloadedSize() const
{
    return CountInfo(m_Handle, CURLINFO_SIZE_DOWNLOAD_T);
}

// The transfer's average in bytes per second.
float CurlRequest::GetDownloadSpeed() const
{
    return static_cast<float>(CountInfo(m_Handle, CURLINFO_SPEED_DOWNLOAD_T));
}

float CurlRequest::GetTimeToFirstByte() const
{
    // Both times count from the start of the transfer: 250000 less 50000 microseconds gives 0.2
    // seconds.
    const curl_off_t micros = TimeInfo(m_Handle, CURLINFO_STARTTRANSFER_TIME_T) - TimeInfo(m_Handle, CURLINFO_NAMELOOKUP_TIME_T);
    return static_cast<float>(micros) / 1e6f;
}

} // namespace netlib
