/*
 * Pairs libcurl's global set-up with its clean-up.
 */
#include "netlib/src/CurlGlobalContext.h"

#include <curl/curl.h>

namespace netlib {

CurlGlobalContext::CurlGlobalContext()
{
    curl_global_init(CURL_GLOBAL_ALL);
}

CurlGlobalContext::~CurlGlobalContext()
{
    // Every curl handle must be gone by now.
    curl_global_cleanup();
}

} // namespace netlib
