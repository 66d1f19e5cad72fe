// The language of a reader's words: chosen from the user's settings, and
// read from its catalogue through the toolkit's own message catalogues.
#include "calculator_app/accessibility/catalogue.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "calculator_app/accessibility/speech.h"

namespace {

using messages::Id;

// The first language the user prefers that has a catalogue, tried with its
// region and then without; English, which needs none, when it comes first,
// when the locale is the C library's own, or when no language has one.
TEST(Catalogue, ChoosesTheUsersLanguage) {
    const std::set<std::string, std::less<>> catalogues{"de", "fr", "pt_br", "zh_cn"};
    struct Case {
        std::map<std::string, std::string> environment;
        std::optional<std::string_view> chosen;
    };
    const Case cases[] = {
        {{{"LANG", "de_AT.UTF-8"}}, "de"},
        {{{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "fr:de"}}, "fr"},
        {{{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "xx:it:de_CH"}}, "de"},
        {{{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "en_GB:de"}}, std::nullopt},
        {{{"LC_ALL", "C"}, {"LANGUAGE", "fr"}, {"LANG", "de_DE.UTF-8"}}, std::nullopt},
        {{{"LC_ALL", "C.UTF-8"}, {"LANG", "de_DE.UTF-8"}}, std::nullopt},
        {{{"LANG", "POSIX"}, {"LANGUAGE", "fr"}}, std::nullopt},
        // Only exactly C and POSIX set LANGUAGE aside, as gettext has it.
        {{{"LANG", "C.UTF-8"}, {"LANGUAGE", "de"}}, "de"},
        {{{"LC_ALL", "C.utf8"}, {"LANGUAGE", "en:fr"}}, std::nullopt},
        {{{"LC_MESSAGES", "C.UTF-8"}, {"LANGUAGE", "xx:fr"}}, "fr"},
        {{{"LC_ALL", "fr_CA.UTF-8"}, {"LC_MESSAGES", "de_DE.UTF-8"}}, "fr"},
        {{{"LC_MESSAGES", "fr_BE.ISO-8859-1"}, {"LANG", "de_DE.UTF-8"}}, "fr"},
        {{{"LC_ALL", ""}, {"LANG", "de_DE@euro"}}, "de"},
        {{{"LANG", "pt_BR.UTF-8"}}, "pt_br"},
        {{{"LANG", "pt_PT.UTF-8"}}, std::nullopt},
        {{{"LANG", "zh_TW.UTF-8"}, {"LANGUAGE", "zh_TW:zh"}}, std::nullopt},
        {{{"LANG", "xx_YY.UTF-8"}}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const Case& c : cases) {
        std::string described;
        for (const auto& [name, value] : c.environment) described += name + "=" + value + " ";
        SCOPED_TRACE(described);
        const std::vector<std::string> languages =
            catalogue::preferred([&](const char* name) -> std::optional<std::string> {
                const auto found = c.environment.find(name);
                if (found == c.environment.end()) return std::nullopt;
                return found->second;
            });
        EXPECT_EQ(catalogue::choose(languages,
                                    [&](std::string_view name) { return catalogues.contains(name); }),
                  c.chosen);
    }
}

// Windows names the interface languages with a hyphen ("pt-BR").
TEST(Catalogue, ChoosesAmongWindowsLanguageNames) {
    const std::vector<std::string> languages{"sv-SE", "pt-BR", "de-DE"};
    EXPECT_EQ(catalogue::choose(languages, [](std::string_view name) { return name == "pt_br"; }),
              "pt_br");
}

TEST(Catalogue, LiesBesideTheProgramsFolder) {
    EXPECT_EQ(catalogue::folder("/usr/bin/calculator"),
              std::filesystem::path("/usr/share/calculator/msgs"));
}

// A catalogue as msgfmt --tcl writes it, in a folder whose name needs
// UTF-8 and has a space, read through msgcat in an interpreter of the test's.
class Loaded : public ::testing::Test {
protected:
    void SetUp() override {
        Tcl_FindExecutable(nullptr);
        ASSERT_EQ(Tcl_Init(interp_.get()), TCL_OK) << Tcl_GetStringResult(interp_.get());
        std::filesystem::create_directories(folder_);
        std::ofstream(folder_ / "de.msg")
            << "set ::msgcat::header \"Content-Type: text/plain; charset=UTF-8\\n\"\n"
               "::msgcat::mcset de \"cleared\" \"gel\\u00f6scht\"\n"
               "::msgcat::mcset de \"deleted %s\" \"%s gel\\u00f6scht\"\n"
               "::msgcat::mcset de \"%1\\$s point %2\\$s\" \"%1\\$s Komma %2\\$s\"\n"
               "::msgcat::mcset de \"%1\\$s %2\\$s\" \"%1\\$s%2\\$s\"\n"
               "::msgcat::mcset de \"\\[point\\]\" \"not a message\"\n";
    }

    void TearDown() override { std::filesystem::remove_all(folder_.parent_path()); }

    struct Deleter {
        void operator()(Tcl_Interp* interp) const { Tcl_DeleteInterp(interp); }
    };
    std::unique_ptr<Tcl_Interp, Deleter> interp_{Tcl_CreateInterp()};
    const std::filesystem::path folder_ =
        std::filesystem::path(::testing::TempDir()) /
        (std::string("catalogue_test.") +
         ::testing::UnitTest::GetInstance()->current_test_info()->name()) /
        std::filesystem::path(u8"Kataloge \u00fc");
};

// Every message is read once: the catalogue's where it has one, formats
// and all, English where it has none.
TEST_F(Loaded, GivesTheCataloguesMessagesAndEnglishForTheRest) {
    const std::optional<messages::Table> words = catalogue::load(interp_.get(), folder_, "de");
    ASSERT_TRUE(words) << Tcl_GetStringResult(interp_.get());
    EXPECT_EQ((*words)[Id::cleared], "gel\u00f6scht");
    EXPECT_EQ((*words)[Id::point], "point");
    EXPECT_EQ(speech::said(speech::Effect::back, '\0', {"12"}, {"1"}, *words), "2 gel\u00f6scht");
    EXPECT_EQ(words->language(), "de");
    EXPECT_EQ(speech::reading("-0.125", *words), "-0 Komma 125");
}

// The user's region finds the catalogue of the language alone, as msgcat
// looks it up; a language without one loads nothing.
TEST_F(Loaded, FindsTheLanguageOfARegionAndNothingWithoutACatalogue) {
    const std::optional<messages::Table> austrian = catalogue::load(interp_.get(), folder_, "de_at");
    ASSERT_TRUE(austrian);
    EXPECT_EQ((*austrian)[Id::cleared], "gel\u00f6scht");
    EXPECT_EQ(austrian->language(), "de_at");
    EXPECT_FALSE(catalogue::load(interp_.get(), folder_, "fr"));
    EXPECT_FALSE(catalogue::load(interp_.get(), folder_.parent_path() / "none", "de"));
}

}  // namespace
