/*
 * Replaces the trust bundle with the test CA's PEM on construction and replaces it again on
 * destruction, without counting instances.
 */
#include "netlib/testing/TrustTestCa.h"

#include "netlib/src/detail/TrustBundle.h"
#include "netlib/testing/TestCertificates.h"

namespace netlib::testing {

CTrustTestCa::CTrustTestCa()
{
    detail::ReplaceTrustBundleForTesting(CTestCertificates::Get().TrustedCaPem());
}

CTrustTestCa::~CTrustTestCa()
{
    detail::ReplaceTrustBundleForTesting("");
}

} // namespace netlib::testing
