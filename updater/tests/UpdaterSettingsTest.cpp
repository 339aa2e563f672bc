/*
 * Checks how the updater takes in its configuration: application names, command line arguments,
 * the port text, the service address and the environment variables that override built-in
 * defaults. ReadUpdaterArguments, NormaliseServiceAddress and ReadUpdaterSettings return a bool
 * for acceptance and fill an out-parameter, so the tests look at both. The settings tests depend
 * on process-wide environment variables, so each names the ones it relies on to a
 * CScopedEnvironment before it sets them or reads the settings.
 */
#include "updater/UpdaterDefaults.h"
#include "updater/UpdaterSettings.h"

#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using platform::os::test::CScopedEnvironment;
using platform::os::test::CTestFolder;
using platform::os::test::ReadText;
using platform::os::test::WriteText;
using namespace updater;

struct NameCase {
    const char* name;
    bool valid;
};

// GoogleTest prints the parameter of a failing case through this operator; without it the struct
// would show up as raw bytes.
std::ostream& operator<<(std::ostream& out, const NameCase& value)
{
    return out << '"' << value.name << '"';
}

class AppName : public ::testing::TestWithParam<NameCase> {};

TEST_P(AppName, OnlyPlainNamesAreAccepted)
{
    EXPECT_EQ(IsValidAppName(GetParam().name), GetParam().valid) << GetParam().name;
}

// A dot is legal inside a name, as in "A-b_c.9", but "." and ".." are refused because as path
// components they mean a folder itself or its parent. The last case is one accented letter in
// UTF-8, so letters outside ASCII are refused too.
INSTANTIATE_TEST_SUITE_P(Table, AppName,
                         ::testing::Values(NameCase{"abc", true}, NameCase{"17", true}, NameCase{"A-b_c.9", true},
                                           NameCase{"", false}, NameCase{".", false}, NameCase{"..", false},
                                           NameCase{"../x", false}, NameCase{"a/b", false}, NameCase{"a\\b", false},
                                           NameCase{"a b", false}, NameCase{"C:x", false},
                                           NameCase{"\xc3\xa9", false}));

TEST(AppName, LengthLimitIs64)
{
    EXPECT_TRUE(IsValidAppName(std::string(64, 'a')));
    EXPECT_FALSE(IsValidAppName(std::string(65, 'a')));
}

TEST(UpdaterArguments, FourAreNeededAndMoreAreIgnored)
{
    // The count includes the program name, so these four entries supply class, code and port but
    // no game path, and the call fails.
    const char* three[] = {"SproutUpdater", "abc", "17", "5555"};
    UpdaterArguments arguments;
    EXPECT_FALSE(ReadUpdaterArguments(4, three, &arguments));
    const char* six[] = {"SproutUpdater", "abc", "17", "5555", "/g/game", "extra"};
    ASSERT_TRUE(ReadUpdaterArguments(6, six, &arguments));
    EXPECT_EQ(arguments.appClass, "abc");
    EXPECT_EQ(arguments.appCode, "17");
    EXPECT_EQ(arguments.port, "5555");
    EXPECT_EQ(arguments.gamePath, "/g/game");
    const char* badCode[] = {"SproutUpdater", "abc", "a/b", "5555", "/g/game"};
    EXPECT_FALSE(ReadUpdaterArguments(5, badCode, &arguments));
}

TEST(UpdaterArguments, ClassMustBeginAnXmlName)
{
    UpdaterArguments arguments;
    for (const char* appClass : {"1abc", "-abc", ".abc"}) {
        const char* argv[] = {"SproutUpdater", appClass, "17", "5555", "/g/game"};
        EXPECT_FALSE(ReadUpdaterArguments(5, argv, &arguments)) << appClass;
    }
    for (const char* appClass : {"_abc", "a.b-c", "A1"}) {
        // The code "-17.x" passes here although it begins with a dash, so the stricter rule for
        // the first character binds the class and not the code.
        const char* argv[] = {"SproutUpdater", appClass, "-17.x", "5555", "/g/game"};
        EXPECT_TRUE(ReadUpdaterArguments(5, argv, &arguments)) << appClass;
    }
}

TEST(UpdaterArguments, PortReadsLikeANumberStream)
{
    EXPECT_EQ(ReadPort("5555"), 5555);
    EXPECT_EQ(ReadPort("abc"), 0);
    EXPECT_EQ(ReadPort(""), 0);
    EXPECT_EQ(ReadPort("-5"), -5);
    // The leading blank is skipped and reading stops at "x". Text without a number gives 0, so 0
    // also stands for unreadable input.
    EXPECT_EQ(ReadPort(" 42x"), 42);
}

struct AddressCase {
    const char* given;
    const char* normalised; // null: refused
};

std::ostream& operator<<(std::ostream& out, const AddressCase& value)
{
    return out << '"' << value.given << '"';
}

class ServiceAddress : public ::testing::TestWithParam<AddressCase> {};

TEST_P(ServiceAddress, HttpAndHttpsOnlyWithoutTrailingSlash)
{
    std::string normalised;
    const bool accepted = NormaliseServiceAddress(GetParam().given, &normalised);
    // A mismatch has to end the test here: if a case meant to be refused were accepted, the
    // comparison below would build a string from a null pointer.
    ASSERT_EQ(accepted, GetParam().normalised != nullptr) << GetParam().given;
    if (accepted) {
        EXPECT_EQ(normalised, GetParam().normalised);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ServiceAddress,
                         ::testing::Values(AddressCase{"http://127.0.0.1:80", "http://127.0.0.1:80"},
                                           AddressCase{"https://u.example/", "https://u.example"},
                                           AddressCase{"https://u.example/base/", "https://u.example/base"},
                                           AddressCase{"ftp://u.example", nullptr},
                                           AddressCase{"file:///etc", nullptr}, AddressCase{"HTTP://x", nullptr},
                                           AddressCase{"http://", nullptr}, AddressCase{"http:///", nullptr},
                                           AddressCase{"", nullptr}));

TEST(UpdaterSettings, BuiltInDefaults)
{
    CScopedEnvironment environment({"SPROUT_UPDATE_SERVICE", "SPROUT_PUBLISHER_KEY"});
    UpdaterSettings settings;
    std::string error;
    ASSERT_TRUE(ReadUpdaterSettings(&settings, &error)) << error;
    std::string expected;
    // The expected address goes through the same normalising as the stored one, so the test still
    // holds if the default constant ends in a slash.
    ASSERT_TRUE(NormaliseServiceAddress(kDefaultUpdateService, &expected));
    EXPECT_EQ(settings.serviceAddress, expected);
    EXPECT_EQ(settings.publisherKey, ReadText(ZJ_PUBLISHER_KEY_FILE));
    EXPECT_NE(settings.publisherKey.find("BEGIN PUBLIC KEY"), std::string::npos);
}

TEST(UpdaterSettings, EnvironmentOverrides)
{
    CScopedEnvironment environment({"SPROUT_UPDATE_SERVICE", "SPROUT_PUBLISHER_KEY"});
    CTestFolder folder;
    // Reading the settings does not judge the key: any readable text is taken as it stands.
    WriteText(folder / "key.pem", "not a key");
    CScopedEnvironment::Set("SPROUT_UPDATE_SERVICE", "http://127.0.0.1:9/");
    CScopedEnvironment::Set("SPROUT_PUBLISHER_KEY", (folder / "key.pem").c_str());
    UpdaterSettings settings;
    std::string error;
    ASSERT_TRUE(ReadUpdaterSettings(&settings, &error)) << error;
    EXPECT_EQ(settings.serviceAddress, "http://127.0.0.1:9");
    EXPECT_EQ(settings.publisherKey, "not a key");

    // A key file that cannot be read leaves no key, so every package check fails.
    CScopedEnvironment::Set("SPROUT_PUBLISHER_KEY", (folder / "missing.pem").c_str());
    // The same settings object is reused, so the key from the first read must be overwritten with
    // an empty one, while the call itself still succeeds.
    ASSERT_TRUE(ReadUpdaterSettings(&settings, &error));
    EXPECT_EQ(settings.publisherKey, "");
}

TEST(UpdaterSettings, AddressThatIsNotHttpIsRefused)
{
    CScopedEnvironment environment({"SPROUT_UPDATE_SERVICE"});
    CScopedEnvironment::Set("SPROUT_UPDATE_SERVICE", "file:///etc/passwd");
    UpdaterSettings settings;
    std::string error;
    EXPECT_FALSE(ReadUpdaterSettings(&settings, &error));
    // The message has to quote the refused address, so that the user can see which value was
    // wrong.
    EXPECT_NE(error.find("file:///etc/passwd"), std::string::npos);
}

} // namespace
