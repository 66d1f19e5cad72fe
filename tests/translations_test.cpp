// The translations as the program reads them, each language's catalogue
// loaded as the program loads it: every message there, and a result read
// in that language as its own espeak-ng voice says it, against the same
// result written out in that language's words. Simplified Chinese is not
// heard here: Debian's voice reads most Chinese characters by English names
// (点 among them: "0.125" loses its point), switching to its English voice.
#include <array>
#include <cctype>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <utility>

#include <gtest/gtest.h>
#include <tcl.h>

#include "calculator_app/accessibility/catalogue.h"
#include "calculator_app/accessibility/speech.h"
#include "tests/voice.h"

namespace {

// What tells one word from another in the voice's phonemes (from
// voice::phonemes, without stress, pauses or spaces). A voice gives the
// same word other sounds by its place: Russian "один" is "Vd;in" as a word
// and "ojd;in" as the digit 1, a vowel is reduced or lengthened with its
// stress, a consonant voiced or doubled at the next word ("menos zero" is
// "menUzzE*U"), an "r" trilled or flapped. So vowels count one each, the
// glides beside them not at all, consonants without their voicing, length
// or palatalisation, and a doubled one as one. A word misread, added or
// lost still changes what is left: "moins", "e", "десятых", a "thousand".
std::string broad(std::string_view phonemes) {
    static const std::pair<std::regex, std::string_view> marks[] = {
        {std::regex("@-|[#;~:\\\\`]"), ""},
        {std::regex("l\\^"), "J^"},
        {std::regex("N"), "n"},
        {std::regex("([aeiouy])\\1+"), "$1"},
        {std::regex("[*Rr]"), "r"},
        {std::regex("[aeiouyAEIOUVWY@&0-9]"), "V"},
        {std::regex("[jw](?=V)"), ""},
        {std::regex("V[jw]"), "V"},
    };
    std::string kept(phonemes);
    for (const auto& [pattern, replacement] : marks) {
        kept = std::regex_replace(kept, pattern, std::string(replacement));
    }
    static constexpr std::string_view voiced = "bBdgvzZD", voiceless = "pptkfsST";
    for (char& c : kept) {
        if (const std::size_t at = voiced.find(c); at != std::string_view::npos) c = voiceless[at];
    }
    // A t between s and n, silent in Russian ("шестнадцать"), is said by
    // one version of a voice and not by another.
    static const std::regex silent_t("stn");
    kept = std::regex_replace(kept, silent_t, "sn");
    static const std::regex doubled("([^V])\\1+");
    return std::regex_replace(kept, doubled, "$1");
}

struct Case {
    std::string_view catalogue;  // as msgcat names it
    std::string_view voice;      // espeak-ng's
    std::string_view result;     // as the display shows it
    std::string_view words;      // as a person of that language reads it
    // Or so, where Debian 12's voice and Debian 13's name a number each in
    // a way of their own that a person may say.
    std::string_view or_words = {};
};

// 1/3, -0.125, 1e+16 and 1e-07, in each language that a voice checks.
constexpr Case cases[] = {
    {"de", "de", "0.3333333333333333",
     "null Komma drei drei drei drei drei drei drei drei drei drei drei drei drei drei drei drei"},
    {"de", "de", "-0.125", "minus null Komma eins zwei fünf"},
    {"de", "de", "1e+16", "eins E plus sechzehn"},
    {"de", "de", "1e-07", "eins E minus sieben"},
    {"fr", "fr", "0.3333333333333333",
     "zéro virgule trois trois trois trois trois trois trois trois trois trois trois trois trois "
     "trois trois trois"},
    {"fr", "fr", "-0.125", "moins zéro virgule un deux cinq"},
    {"fr", "fr", "1e+16", "un fois dix puissance seize"},
    {"fr", "fr", "1e-07", "un fois dix puissance moins sept"},
    {"es", "es", "0.3333333333333333",
     "cero coma tres tres tres tres tres tres tres tres tres tres tres tres tres tres tres tres"},
    {"es", "es", "-0.125", "menos cero coma uno dos cinco"},
    {"es", "es", "1e+16", "uno por diez elevado a dieciséis"},
    {"es", "es", "1e-07", "uno por diez elevado a menos siete"},
    {"pt_br", "pt-br", "0.3333333333333333",
     "zero vírgula três três três três três três três três três três três três três três três três"},
    {"pt_br", "pt-br", "-0.125", "menos zero vírgula um dois cinco"},
    {"pt_br", "pt-br", "1e+16", "um vezes dez elevado a dezesseis"},
    {"pt_br", "pt-br", "1e-07", "um vezes dez elevado a menos sete"},
    {"ru", "ru", "0.3333333333333333",
     "ноль запятая три три три три три три три три три три три три три три три три"},
    {"ru", "ru", "-0.125", "минус ноль запятая один два пять"},
    {"ru", "ru", "1e+16", "один умножить на десять в степени шестнадцать"},
    {"ru", "ru", "1e-07", "один умножить на десять в степени минус семь"},
    {"it", "it", "0.3333333333333333",
     "zero virgola tre tre tre tre tre tre tre tre tre tre tre tre tre tre tre tre"},
    {"it", "it", "-0.125", "meno zero virgola uno due cinque"},
    {"it", "it", "1e+16", "uno per dieci alla sedici"},
    {"it", "it", "1e-07", "uno per dieci alla meno sette"},
    {"pl", "pl", "0.3333333333333333",
     "zero przecinek trzy trzy trzy trzy trzy trzy trzy trzy trzy trzy trzy trzy trzy trzy trzy "
     "trzy"},
    {"pl", "pl", "-0.125", "minus zero przecinek jeden dwa pięć"},
    {"pl", "pl", "1e+16", "jeden e plus szesnaście"},
    {"pl", "pl", "1e-07", "jeden e minus siedem"},
    {"nl", "nl", "0.3333333333333333",
     "nul komma drie drie drie drie drie drie drie drie drie drie drie drie drie drie drie drie"},
    {"nl", "nl", "-0.125", "min nul komma één twee vijf"},
    {"nl", "nl", "1e+16", "één maal tien tot de macht zestien"},
    {"nl", "nl", "1e-07", "één maal tien tot de macht min zeven"},
    {"ja", "ja", "0.3333333333333333",
     "れい てん さん さん さん さん さん さん さん さん さん さん さん さん さん さん さん さん"},
    {"ja", "ja", "-0.125", "マイナス れい てん いち に ご"},
    {"ja", "ja", "1e+16", "いち かける じゅう の じゅうろく じょう"},
    {"ja", "ja", "1e-07", "いち かける じゅう の マイナス しち じょう"},
    // The longest whole number the language's voice names, named; one digit
    // more, and negative, as its count of digits and its groups after a word
    // for negative (each group as the voice names it), where the voice would
    // read the digits with its word for the point between groups or as bare
    // groups run together.
    {"de", "de", "10000000000001", "zehn Billionen eins"},
    {"de", "de", "-562949953421312",
     "negativ, fünfzehn Stellen, 562, 949, 953, 421, 312"},
    {"fr", "fr", "10000000000100", "dix mille milliards cent"},
    {"fr", "fr", "-562949953421312",
     "négatif, quinze chiffres, 562, 949, 953, 421, 312"},
    {"es", "es", "10000000000001", "diez billones uno"},
    {"es", "es", "-562949953421312",
     "negativo, quince cifras, 562, 949, 953, 421, 312"},
    {"pt_br", "pt-br", "10000000000001", "dez trilhões e um"},
    {"pt_br", "pt-br", "-562949953421312",
     "negativo, quinze dígitos, 562, 949, 953, 421, 312"},
    {"ru", "ru", "10000000000001", "десять тысяч миллиардов один", "десять триллионов один"},
    {"ru", "ru", "-562949953421312",
     "отрицательное число, количество цифр пятнадцать, 562, 949, 953, 421, 312"},
    {"it", "it", "10000000000001", "dieci bilioni uno"},
    {"it", "it", "-562949953421312",
     "negativo, 15 cifre, 562, 949, 953, 421, 312"},
    {"pl", "pl", "10000000000001", "dziesięć bilionów jeden"},
    {"pl", "pl", "-562949953421312",
     "liczba ujemna, liczba cyfr piętnaście, 562, 949, 953, 421, 312"},
    {"nl", "nl", "10000000000001", "tien biljoen een"},
    {"nl", "nl", "-562949953421312",
     "negatief, vijftien cijfers, 562, 949, 953, 421, 312"},
    // The Japanese voice names numbers by thousands, as a person does not
    // from ten thousand on.
    {"ja", "ja", "5001", "ごせん いち"},
    {"ja", "ja", "-56293", "ふのすう、ご けた、ごじゅうろく、にひゃく きゅうじゅう さん"},
};

// Each catalogue is loaded as the program loads it, once, into an
// interpreter of its own.
std::optional<messages::Table> load(std::string_view catalogue) {
    const std::unique_ptr<Tcl_Interp, decltype(&Tcl_DeleteInterp)> interp(Tcl_CreateInterp(),
                                                                          Tcl_DeleteInterp);
    if (Tcl_Init(interp.get()) != TCL_OK) {
        ADD_FAILURE() << Tcl_GetStringResult(interp.get());
        return std::nullopt;
    }
    return catalogue::load(interp.get(), CALCULATOR_CATALOGUES, catalogue);
}

// Every language of po/LINGUAS, loaded as the program loads it, has every
// message, none empty, each taking the English one's arguments: the "7" of
// "deleted %s" and both numbers of "%1$s.%2$s" survive.
TEST(Translations, HaveEveryMessageWithItsArguments) {
    Tcl_FindExecutable(nullptr);
    std::ifstream languages(CALCULATOR_LANGUAGES);
    ASSERT_TRUE(languages) << CALCULATOR_LANGUAGES;
    int loaded = 0;
    for (std::string language; std::getline(languages, language);) {
        if (language.empty() || language.starts_with('#')) continue;
        SCOPED_TRACE(language);
        std::string name;
        for (const char c : language) name += static_cast<char>(std::tolower(c));
        const std::optional<messages::Table> words = load(name);
        ASSERT_TRUE(words);
        ++loaded;
        for (std::size_t i = 0; i < messages::count; ++i) {
            const std::string_view english = messages::english[i].text;
            const std::string_view translated = (*words)[static_cast<messages::Id>(i)];
            SCOPED_TRACE(english);
            EXPECT_FALSE(translated.empty());
            const std::string filled = messages::format(translated, {"7", "8"});
            const std::string english_filled = messages::format(english, {"7", "8"});
            for (const char argument : {'7', '8'}) {
                EXPECT_EQ(filled.find(argument) != std::string::npos,
                          english_filled.find(argument) != std::string::npos)
                    << '"' << translated << '"';
            }
            EXPECT_EQ(filled.find('%'), std::string::npos) << '"' << translated << '"';
        }
    }
    EXPECT_GT(loaded, 0);
}

TEST(Translations, ReadResultsAsTheLanguageReadsThem) {
    Tcl_FindExecutable(nullptr);
    std::map<std::string_view, std::optional<messages::Table>> tables;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.catalogue) + ": " + std::string(c.result));
        auto [table, first] = tables.try_emplace(c.catalogue);
        if (first) table->second = load(c.catalogue);
        ASSERT_TRUE(table->second) << "no catalogue " << c.catalogue << " in " << CALCULATOR_CATALOGUES;
        const std::string heard = speech::reading(c.result, *table->second);
        const std::string sounds = broad(voice::phonemes(heard, c.voice));
        if (!c.or_words.empty() && sounds == broad(voice::phonemes(c.or_words, c.voice))) continue;
        EXPECT_EQ(sounds, broad(voice::phonemes(c.words, c.voice)))
            << "the reading \"" << heard << "\" against \"" << c.words << "\"";
    }
}

// What ⌫ says after each kind of key, in each language that a voice checks:
// a whole phrase, "deleted" never heard as part of an operator ("geteilt
// durch gelöscht") and in a form that every key's word fits.
TEST(Translations, SayWhatWasDeletedForEveryKey) {
    Tcl_FindExecutable(nullptr);
    // The entries whose last character ⌫ deletes, and what they end with.
    constexpr std::string_view entries[] = {"7", "1/", "1*", "1-", "1+", "1.", "1**", "1//"};
    struct Language {
        std::string_view catalogue;
        std::string_view voice;
        std::array<std::string_view, std::size(entries)> said;
    };
    const Language languages[] = {
        {"de", "de", {"gelöscht, sieben", "gelöscht, geteilt durch", "gelöscht, mal",
                      "gelöscht, minus", "gelöscht, plus", "gelöscht, Komma", "gelöscht, hoch",
                      "gelöscht, ganzzahlig geteilt durch"}},
        {"fr", "fr", {"effacé, sept", "effacé, divisé par", "effacé, fois", "effacé, moins",
                      "effacé, plus", "effacé, virgule", "effacé, puissance",
                      "effacé, division entière"}},
        {"es", "es", {"borrado, siete", "borrado, dividido entre", "borrado, por",
                      "borrado, menos", "borrado, más", "borrado, coma", "borrado, elevado a",
                      "borrado, división entera"}},
        {"pt_br", "pt-br", {"apagado, sete", "apagado, dividido por", "apagado, vezes",
                            "apagado, menos", "apagado, mais", "apagado, vírgula",
                            "apagado, elevado a", "apagado, divisão inteira"}},
        {"ru", "ru", {"стёрто, семь", "стёрто, разделить на", "стёрто, умножить на",
                      "стёрто, минус", "стёрто, плюс", "стёрто, запятая", "стёрто, в степени",
                      "стёрто, разделить нацело на"}},
        {"it", "it", {"cancellato, sette", "cancellato, diviso", "cancellato, per",
                      "cancellato, meno", "cancellato, più", "cancellato, virgola",
                      "cancellato, elevato a", "cancellato, divisione intera"}},
        {"pl", "pl", {"usunięto, siedem", "usunięto, podzielić przez", "usunięto, razy",
                      "usunięto, minus", "usunięto, plus", "usunięto, przecinek",
                      "usunięto, do potęgi", "usunięto, dzielenie całkowite"}},
        {"nl", "nl", {"gewist, zeven", "gewist, gedeeld door", "gewist, maal", "gewist, min",
                      "gewist, plus", "gewist, komma", "gewist, tot de macht",
                      "gewist, geheel gedeeld door"}},
        {"ja", "ja", {"しち を さくじょ", "わる を さくじょ", "かける を さくじょ",
                      "ひく を さくじょ", "たす を さくじょ", "てん を さくじょ",
                      "るいじょう を さくじょ", "きりすてじょさん を さくじょ"}},
    };
    for (const Language& language : languages) {
        SCOPED_TRACE(language.catalogue);
        const std::optional<messages::Table> words = load(language.catalogue);
        ASSERT_TRUE(words);
        for (std::size_t i = 0; i < std::size(entries); ++i) {
            const std::string_view entry = entries[i];
            SCOPED_TRACE(entry);
            const std::string heard = speech::said(speech::Effect::back, '\0', {entry},
                                                   {entry.substr(0, entry.size() - 1)}, *words);
            EXPECT_EQ(broad(voice::phonemes(heard, language.voice)),
                      broad(voice::phonemes(language.said[i], language.voice)))
                << "said \"" << heard << "\" against \"" << language.said[i] << "\"";
        }
    }
}

// Each language's words for a reader, every message with numbers in its
// places, are read by that language's own voice: espeak-ng marks a word
// that it reads with another voice ("(en)" in its phonemes), as it does
// a word not in its dictionary, and the Japanese voice reads a kanji as
// "Chinese letter" in English. Simplified Chinese is left out: Debian's
// voice reads most Chinese characters by English names.
TEST(Translations, AreReadByTheLanguagesOwnVoice) {
    Tcl_FindExecutable(nullptr);
    constexpr std::pair<std::string_view, std::string_view> voices[] = {
        {"de", "de"}, {"fr", "fr"}, {"es", "es"}, {"pt_br", "pt-br"}, {"ru", "ru"},
        {"it", "it"}, {"ja", "ja"}, {"pl", "pl"}, {"nl", "nl"},
    };
    static const std::regex switched("\\([a-z][a-z-]*\\)");
    for (const auto& [catalogue, voice] : voices) {
        SCOPED_TRACE(catalogue);
        const std::optional<messages::Table> words = load(catalogue);
        ASSERT_TRUE(words);
        for (std::size_t i = 0; i < messages::count; ++i) {
            const std::string text = messages::format((*words)[static_cast<messages::Id>(i)], {"7", "8"});
            const std::string heard = voice::phonemes(text, voice);
            EXPECT_FALSE(std::regex_search(heard, switched)) << '"' << text << "\" is heard " << heard;
        }
    }
}

}  // namespace
