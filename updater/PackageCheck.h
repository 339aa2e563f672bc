#pragma once

#include <string>

namespace updater {

// Downloaded code is run or put in place only when the exact bytes of the package
// file carry the publisher's Ed25519 signature (RFC 8032): 64 raw bytes, served
// beside the package under the link with ".sig" appended to its path.
enum class PackageCheckResult {
    kPassed,
    kNoSignature,    // the signature could not be fetched
    kBadSignature,   // it does not verify the package's bytes
    kNoPublisherKey, // the trusted key cannot be read or is no Ed25519 public key
};

// The text logged after "Package check failed: ".
const char* PackageCheckReason(PackageCheckResult result);

// The link with ".sig" appended to its path: before a "?" query, without a "#" fragment.
std::string SignatureAddress(const std::string& link);

// Fetches the signature (at most 1 KiB, status 200) and verifies the package file with
// the PEM public key (SubjectPublicKeyInfo).
PackageCheckResult CheckPackage(const std::string& packagePath, const std::string& link,
                                const std::string& publisherKeyPem);

// Verifies the package file against a signature already at hand.
PackageCheckResult VerifyPackageSignature(const std::string& packagePath, const std::string& signature,
                                          const std::string& publisherKeyPem);

} // namespace updater
