#pragma once

namespace netlib {

// libcurl's global initialisation for as long as it lives. libcurl counts them, so
// several contexts balance.
class CurlGlobalContext {
public:
    CurlGlobalContext();
    ~CurlGlobalContext();
    CurlGlobalContext(const CurlGlobalContext&) = delete;
    CurlGlobalContext& operator=(const CurlGlobalContext&) = delete;
};

} // namespace netlib
