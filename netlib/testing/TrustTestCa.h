#pragma once

namespace netlib::testing {

// Trusts the test CA alone for as long as it lives.
class CTrustTestCa {
public:
    CTrustTestCa();
    ~CTrustTestCa();
    CTrustTestCa(const CTrustTestCa&) = delete;
    CTrustTestCa& operator=(const CTrustTestCa&) = delete;
};

} // namespace netlib::testing
