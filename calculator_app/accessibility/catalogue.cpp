// The user's language and its catalogue; see catalogue.h.
#include "calculator_app/accessibility/catalogue.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <system_error>

#include "calculator_app/tcl_words.h"

#ifdef _WIN32
#include <windows.h>

#include <cwchar>
#endif

namespace catalogue {

namespace {

// A language as msgcat names its catalogue: "de_AT.UTF-8@euro" and "de-AT"
// are "de_at".
std::string catalogue_name(std::string_view language) {
    language = language.substr(0, language.find_first_of(".@"));
    std::string name;
    for (const char c : language) {
        name += c == '-' ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return name;
}

// Whether `locale` is the C library's own, which speaks English ("C",
// "C.UTF-8", "POSIX").
bool is_c(std::string_view locale) {
    return locale.empty() || locale == "C" || locale.starts_with("C.") || locale == "POSIX";
}

// Whether `locale` makes gettext ignore LANGUAGE: exactly "C" or "POSIX"
// (or none), as glibc's gettext has it; "C.UTF-8" does not, so that
// LANG=C.UTF-8 LANGUAGE=de speaks German, as gettext's own programs do.
bool ignores_language(std::string_view locale) {
    return locale.empty() || locale == "C" || locale == "POSIX";
}

}  // namespace

std::filesystem::path folder(const std::filesystem::path& program) {
    return (program.parent_path() / ".." / "share" / "calculator" / "msgs").lexically_normal();
}

std::vector<std::string> preferred(const Variable& variable) {
    // 1. The locale of messages: the first of these that is set.
    std::string locale;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const std::optional<std::string> value = variable(name);
        if (value && !value->empty()) {
            locale = *value;
            break;
        }
    }
    if (ignores_language(locale)) return {};
    // 2. Before it, the user's list of languages, most wanted first.
    std::vector<std::string> languages;
    const std::string list = variable("LANGUAGE").value_or("");
    for (std::size_t start = 0; start <= list.size();) {
        const std::size_t end = std::min(list.find(':', start), list.size());
        if (end > start) languages.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    languages.push_back(locale);
    return languages;
}

std::vector<std::string> preferred() {
#ifdef _WIN32
    // The interface languages, "de-DE\0en-US\0\0": the format locale, which
    // may differ, says how to write numbers, not which language to speak.
    ULONG count = 0;
    ULONG size = 0;
    if (!GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, nullptr, &size)) return {};
    std::wstring names(size, L'\0');
    if (!GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, names.data(), &size)) return {};
    std::vector<std::string> languages;
    for (const wchar_t* name = names.c_str(); *name; name += std::wcslen(name) + 1) {
        std::string ascii;
        for (const wchar_t* c = name; *c; ++c) ascii += *c < 0x80 ? static_cast<char>(*c) : '?';
        languages.push_back(ascii);
    }
    return languages;
#else
    return preferred([](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        if (!value) return std::nullopt;
        return std::string(value);
    });
#endif
}

std::optional<std::string> choose(std::span<const std::string> preferred,
                                  const std::function<bool(std::string_view name)>& has) {
    for (const std::string& language : preferred) {
        if (is_c(language)) continue;
        const std::string name = catalogue_name(language);
        const std::string alone = name.substr(0, name.find('_'));
        // English is compiled in: a user who puts it first hears it.
        if (alone == "en") return std::nullopt;
        if (has(name)) return name;
        if (alone != name && has(alone)) return alone;
    }
    return std::nullopt;
}

std::optional<std::string> choose(const std::filesystem::path& folder) {
    const std::vector<std::string> languages = preferred();
    return choose(languages, [&](std::string_view name) {
        std::error_code unknown;
        return std::filesystem::is_regular_file(folder / (std::string(name) + ".msg"), unknown);
    });
}

std::optional<messages::Table> load(Tcl_Interp* interp, const std::filesystem::path& folder,
                                    std::string_view name) {
    // msgcat looks up the catalogues of the locale it is given ("pt_br",
    // then "pt"), whatever the system's; it reads them as UTF-8.
    // It counts the catalogues it loaded, which is none for a name that
    // has none.
    const std::u8string path = folder.generic_u8string();
    int found = 0;
    const bool loaded =
        run(interp, {"package", "require", "msgcat"}) == TCL_OK &&
        run(interp, {"::msgcat::mclocale", name}) == TCL_OK &&
        run(interp, {"::msgcat::mcload", std::string(path.begin(), path.end())}) == TCL_OK &&
        Tcl_GetIntFromObj(nullptr, Tcl_GetObjResult(interp), &found) == TCL_OK && found > 0;
    if (!loaded) {
        Tcl_ResetResult(interp);
        return std::nullopt;
    }
    messages::Table table;
    table.set_language(std::string(name));
    for (std::size_t i = 0; i < messages::count; ++i) {
        // With no arguments, mc gives the text as the catalogue has it,
        // formatting nothing; a message it lacks comes back as the English.
        if (run(interp, {"::msgcat::mc", messages::english[i].text}) != TCL_OK) {
            Tcl_ResetResult(interp);
            return std::nullopt;
        }
        table.set(static_cast<messages::Id>(i), Tcl_GetStringResult(interp));
    }
    Tcl_ResetResult(interp);
    return table;
}

}  // namespace catalogue
