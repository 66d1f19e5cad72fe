// The user's language for what a screen reader is told, and its messages
// read from the toolkit's own message catalogues (Tcl's msgcat). A
// catalogue is `<name>.msg` in one folder, named as msgcat looks it up:
// by language where one serves every region (de.msg), by language and
// region where regions differ (pt_br.msg, zh_cn.msg). Nothing here changes
// the C library's locale, which would change how numbers are parsed.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <tcl.h>

#include "calculator_app/accessibility/messages.h"

namespace catalogue {

// The folder of the catalogues for the program at `program`: beside the
// folder it lies in, share/calculator/msgs. The build tree keeps its
// programs one folder deep, so that the same holds there.
std::filesystem::path folder(const std::filesystem::path& program);

// The languages the user prefers, most preferred first, as the system
// names them ("de_AT.UTF-8", "fr", "pt-BR"). On Linux from `variable` (the
// environment), as gettext chooses: LANGUAGE's list unless the locale is
// exactly C or POSIX (C.UTF-8 keeps it), then the first set of LC_ALL,
// LC_MESSAGES and LANG; on Windows the user's
// preferred interface languages (not the format locale).
using Variable = std::function<std::optional<std::string>(const char* name)>;
std::vector<std::string> preferred(const Variable& variable);
std::vector<std::string> preferred();  // this process's

// The catalogue to load for `preferred`: the first language that has one,
// tried as language and region (pt_br) and then as language alone (pt),
// lower case as msgcat names them; nothing for English or when no language
// has a catalogue. `has` says whether a catalogue of that name exists.
std::optional<std::string> choose(std::span<const std::string> preferred,
                                  const std::function<bool(std::string_view name)>& has);

// The catalogue to load from `folder` for this process's user, if any.
std::optional<std::string> choose(const std::filesystem::path& folder);

// The messages of catalogue `name` in `folder`, read once through msgcat in
// `interp` (which it loads, and whose locale it sets to `name`); a message
// that the catalogue lacks stays English. Nothing when msgcat or the
// catalogue cannot be loaded.
std::optional<messages::Table> load(Tcl_Interp* interp, const std::filesystem::path& folder,
                                    std::string_view name);

}  // namespace catalogue
