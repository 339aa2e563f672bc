/*
 * Checks which language the user interface gets from the locale variables, and that the processor
 * count lies within what the machine has. Each language case is one row of a table: the fixture
 * clears the four variables, the test body sets them from the row, and GetUiLanguage is asked for
 * its answer. When the case ends the fixture puts the old values back, so no case sees the
 * variables of another.
 */
#include "platform/os/System.h"
#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <unistd.h>

namespace {

using namespace platform::os;
using platform::os::test::CScopedEnvironment;

// A null variable and an empty one are separate inputs: the first is unset, the second is set to
// no text.
struct LanguageCase {
    const char* name;
    const char* language; // LANGUAGE; nullptr: unset
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    const char* expected; // nullptr: no language
};

// GoogleTest finds this overload by the argument's type and prints the case name in its messages,
// not the bytes of the struct.
void PrintTo(const LanguageCase& c, std::ostream* out)
{
    *out << c.name;
}

class UiLanguageTest : public ::testing::TestWithParam<LanguageCase> {
protected:
    CScopedEnvironment environment{"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
};

TEST_P(UiLanguageTest, FirstUsableVariableGivesTheLanguage)
{
    const LanguageCase& c = GetParam();
    CScopedEnvironment::Set("LANGUAGE", c.language);
    CScopedEnvironment::Set("LC_ALL", c.lcAll);
    CScopedEnvironment::Set("LC_MESSAGES", c.lcMessages);
    CScopedEnvironment::Set("LANG", c.lang);
    std::string language = "untouched";
    EXPECT_EQ(GetUiLanguage(&language), c.expected != nullptr);
    // When no language is found the output must keep its old value, so the marker text is expected
    // back.
    EXPECT_EQ(language, c.expected != nullptr ? c.expected : "untouched");
}

// Empty values, "C", "POSIX", "C.UTF-8" and an empty first list entry pass the choice on to the
// next variable. A value that is set but malformed ends the search: in FirstSetDecides, "english"
// in LC_ALL gives no language although LANG holds a good one.
INSTANTIATE_TEST_SUITE_P(Environments, UiLanguageTest,
    ::testing::Values(
        LanguageCase{"Lang", nullptr, nullptr, nullptr, "de_DE.UTF-8", "de"},
        LanguageCase{"LanguageFirstEntry", "pt_BR:en", "fr_FR.UTF-8", nullptr, "de_DE.UTF-8", "pt"},
        LanguageCase{"LcAllBeforeMessages", nullptr, "it_IT", "es_ES", "de_DE", "it"},
        LanguageCase{"MessagesBeforeLang", nullptr, nullptr, "es_ES.UTF-8", "de_DE", "es"},
        LanguageCase{"CFallsThrough", nullptr, "C", nullptr, "fr_FR", "fr"},
        LanguageCase{"PosixFallsThrough", "POSIX", nullptr, "nl_NL", nullptr, "nl"},
        LanguageCase{"CUtf8FallsThrough", nullptr, "C.UTF-8", nullptr, "sv_SE", "sv"},
        LanguageCase{"EmptyFallsThrough", "", "", "", "da_DK", "da"},
        LanguageCase{"EmptyFirstEntryFallsThrough", ":de", nullptr, nullptr, "fi_FI", "fi"},
        LanguageCase{"ModifierEndsTheLanguage", nullptr, nullptr, nullptr, "sr@latin", "sr"},
        LanguageCase{"ThreeLettersLowerCased", nullptr, nullptr, nullptr, "FIL_PH", "fil"},
        LanguageCase{"BareLanguage", nullptr, nullptr, nullptr, "ja", "ja"},
        LanguageCase{"NothingSet", nullptr, nullptr, nullptr, nullptr, nullptr},
        LanguageCase{"OnlyCAndPosix", "", "C", "POSIX", "C.UTF-8", nullptr},
        LanguageCase{"TooLongIsUnusable", nullptr, nullptr, nullptr, "english", nullptr},
        LanguageCase{"OneLetterIsUnusable", nullptr, nullptr, nullptr, "x_X", nullptr},
        LanguageCase{"DigitIsUnusable", nullptr, nullptr, nullptr, "d3_DE", nullptr},
        LanguageCase{"FirstSetDecides", nullptr, "english", nullptr, "de_DE", nullptr}));

TEST(ProcessorCount, MatchesWhatTheProcessMayUse)
{
    const unsigned count = GetProcessorCount();
    EXPECT_GE(count, 1u);
    // This is only an upper bound, since affinity or offline processors can leave the process
    // fewer than are configured.
    EXPECT_LE(count, static_cast<unsigned>(::sysconf(_SC_NPROCESSORS_CONF)));
}

} // namespace
