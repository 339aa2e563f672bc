/*
 * Tests that a package passes only with an Ed25519 signature of its exact bytes made by the
 * publisher's key. SignatureAddress turns the package link into that of the signature,
 * VerifyPackageSignature checks a file against a signature and a PEM key, and CheckPackage is
 * given the link and gets the signature over HTTP. The offline fixture makes a key pair and a
 * package file for each test. The online fixture builds on it and starts a local service that
 * serves the signature files.
 */
#include "updater/PackageCheck.h"

#include "updater/tests/Signing.h"
#include "updater/tests/StandIns.h"

#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>

namespace {

using platform::os::test::CTestFolder;
using platform::os::test::WriteText;
using namespace updater;
using updater::test::CSigningKey;
using updater::test::CUpdateServiceProcess;

// The suffix belongs to the path, so it goes before the query, and the fragment is dropped. A '?'
// after the '#' is part of the fragment and starts no query: "a.zip#f?g" gives just "a.zip.sig".
TEST(SignatureAddress, SigGoesAtTheEndOfThePath)
{
    EXPECT_EQ(SignatureAddress("http://h/p/a.zip"), "http://h/p/a.zip.sig");
    EXPECT_EQ(SignatureAddress("http://h/a.exe?x=1&y=2"), "http://h/a.exe.sig?x=1&y=2");
    EXPECT_EQ(SignatureAddress("http://h/a.zip#part"), "http://h/a.zip.sig");
    EXPECT_EQ(SignatureAddress("http://h/a.zip?x=1#f?g"), "http://h/a.zip.sig?x=1");
    EXPECT_EQ(SignatureAddress("http://h/a.zip#f?g"), "http://h/a.zip.sig");
}

class PackageSignature : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with a key
        // that could not be made.
        ASSERT_TRUE(m_publisher.IsValid());
        WriteText(m_folder / "package.zip", m_package);
    }

    // Reads the package from disk at each call, so a test changes what is checked by writing
    // package.zip again.
    PackageCheckResult Verify(const std::string& signature, const std::string& key) const
    {
        return VerifyPackageSignature(m_folder / "package.zip", signature, key);
    }

    CTestFolder m_folder;
    CSigningKey m_publisher;
    static constexpr char kBytes[] = "PK\3\4 package bytes \0 with a zero";
    // The bytes hold a zero in the middle, so the length is taken from the array, less the
    // terminating zero. Built from the pointer alone, the string would end at the inner zero.
    const std::string m_package = std::string(kBytes, sizeof(kBytes) - 1);
};

TEST_F(PackageSignature, PublisherSignaturePasses)
{
    EXPECT_EQ(Verify(m_publisher.Sign(m_package), m_publisher.PublicPem()), PackageCheckResult::kPassed);
}

TEST_F(PackageSignature, EveryByteOfThePackageCounts)
{
    // Signed before the changes, so the signature fits only the first content. One flipped bit in
    // the middle and one added byte at the end must each be noticed.
    const std::string signature = m_publisher.Sign(m_package);
    std::string changed = m_package;
    changed[m_package.size() / 2] ^= 1;
    WriteText(m_folder / "package.zip", changed);
    EXPECT_EQ(Verify(signature, m_publisher.PublicPem()), PackageCheckResult::kBadSignature);
    WriteText(m_folder / "package.zip", m_package + "x");
    EXPECT_EQ(Verify(signature, m_publisher.PublicPem()), PackageCheckResult::kBadSignature);
}

TEST_F(PackageSignature, OtherKeysAndDamagedSignaturesFail)
{
    CSigningKey other;
    const std::string signature = m_publisher.Sign(m_package);
    EXPECT_EQ(Verify(other.Sign(m_package), m_publisher.PublicPem()), PackageCheckResult::kBadSignature);
    EXPECT_EQ(Verify(signature, other.PublicPem()), PackageCheckResult::kBadSignature);
    // An Ed25519 signature has 64 bytes. One flipped bit, 63 bytes, 65 bytes and none at all must
    // fail alike, so extra bytes may not simply be ignored.
    std::string flipped = signature;
    flipped[10] ^= 0x40;
    EXPECT_EQ(Verify(flipped, m_publisher.PublicPem()), PackageCheckResult::kBadSignature);
    EXPECT_EQ(Verify(signature.substr(0, 63), m_publisher.PublicPem()), PackageCheckResult::kBadSignature);
    EXPECT_EQ(Verify(signature + "x", m_publisher.PublicPem()), PackageCheckResult::kBadSignature);
    EXPECT_EQ(Verify("", m_publisher.PublicPem()), PackageCheckResult::kBadSignature);
}

TEST_F(PackageSignature, EmptyOrMissingPackageFails)
{
    // Ed25519 can sign empty data, so a matching signature does not save an empty package: the
    // file itself has to be refused.
    WriteText(m_folder / "package.zip", "");
    EXPECT_EQ(Verify(m_publisher.Sign(""), m_publisher.PublicPem()), PackageCheckResult::kBadSignature);
    EXPECT_EQ(VerifyPackageSignature(m_folder / "none.zip", m_publisher.Sign(m_package), m_publisher.PublicPem()),
              PackageCheckResult::kBadSignature);
}

TEST_F(PackageSignature, OnlyAnEd25519PublicKeyIsTrusted)
{
    const std::string signature = m_publisher.Sign(m_package);
    CSigningKey rsa("RSA");
    ASSERT_TRUE(rsa.IsValid());
    // '!' is no base64 character, so this PEM cannot be decoded. These keys give kNoPublisherKey,
    // unlike a well-formed Ed25519 key of someone else, which gives kBadSignature.
    std::string pem = m_publisher.PublicPem();
    pem[pem.size() / 2] = '!';
    for (const std::string& key : {std::string(), std::string("not a key"), rsa.PublicPem(), pem,
                                   m_publisher.PublicPem().substr(0, 40)})
        EXPECT_EQ(Verify(signature, key), PackageCheckResult::kNoPublisherKey) << key;
}

TEST(PackageCheckReason, Texts)
{
    EXPECT_STREQ(PackageCheckReason(PackageCheckResult::kNoSignature), "no signature");
    EXPECT_STREQ(PackageCheckReason(PackageCheckResult::kBadSignature), "bad signature");
    EXPECT_STREQ(PackageCheckReason(PackageCheckResult::kNoPublisherKey), "no publisher key");
}

// The signature fetched beside the package from the update service stand-in.
class PackageCheckOnline : public PackageSignature {
protected:
    void SetUp() override
    {
        // The base comes first because it writes the package and checks the key. The folder and
        // the script must exist before the service is started with their paths.
        PackageSignature::SetUp();
        ::mkdir((m_folder / "root").c_str(), 0700);
        WriteText(m_folder / "script.json", "{}");
        ASSERT_TRUE(m_service.Start(m_folder / "root", m_folder / "script.json", m_folder / "requests.log"));
    }

    PackageCheckResult Check(const std::string& link) const
    {
        return CheckPackage(m_folder / "package.zip", m_service.Address() + link, m_publisher.PublicPem());
    }

    // Destroyed before the members of the base class, so the service has ended by the time
    // m_folder goes.
    CUpdateServiceProcess m_service;
};

TEST_F(PackageCheckOnline, SignatureBesideThePackagePasses)
{
    WriteText(m_folder / "root/p.zip.sig", m_publisher.Sign(m_package));
    EXPECT_EQ(Check("/p.zip?v=1#top"), PackageCheckResult::kPassed);
    // The only request is for the signature, with the query kept and the fragment gone. The
    // package is read from disk and not fetched again.
    const std::vector<std::string> requests = m_service.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0], "GET /p.zip.sig?v=1");
}

TEST_F(PackageCheckOnline, MissingOrUnusableSignatureFileMeansNoSignature)
{
    EXPECT_EQ(Check("/p.zip"), PackageCheckResult::kNoSignature);
    // Longer than any signature may be.
    WriteText(m_folder / "root/long.zip.sig", m_publisher.Sign(m_package) + std::string(1024, 'x'));
    EXPECT_EQ(Check("/long.zip"), PackageCheckResult::kNoSignature);
    // Served with another status than 200.
    WriteText(m_folder / "root/odd.zip.sig", m_publisher.Sign(m_package));
    // The signature itself is good, so only the status can be the reason to refuse it. The service
    // is already running, so the test counts on it to take up the changed script.
    WriteText(m_folder / "script.json", "{\"files\": {\"/odd.zip.sig\": {\"status\": 203}}}");
    EXPECT_EQ(Check("/odd.zip"), PackageCheckResult::kNoSignature);
    // Only http and https are fetched.
    WriteText(m_folder / "p.zip.sig", m_publisher.Sign(m_package));
    // With ".sig" added this names a real file with a good signature, so the check would pass if
    // file links were followed.
    EXPECT_EQ(CheckPackage(m_folder / "package.zip", "file://" + (m_folder / "p.zip"), m_publisher.PublicPem()),
              PackageCheckResult::kNoSignature);
}

} // namespace
