// Replays the fuzzing corpus through the entry checks without libFuzzer, so
// any compiler can build it and ctest runs it. Arguments are files or
// directories of files; each file is one input, mapped as the fuzzer maps it.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/entry_checks.h"

namespace {

// Far above the fuzzing budget: the replay runs beside other tests on a
// shared machine, maybe under sanitizers, and must never fail for being
// slow by chance; it still catches an entry that hangs.
constexpr std::chrono::seconds kBudget{5};

std::vector<std::filesystem::path> inputs(int argc, char** argv) {
    std::vector<std::filesystem::path> files;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path path(argv[i]);
        if (std::filesystem::is_directory(path)) {
            for (const auto& item : std::filesystem::directory_iterator(path)) {
                if (item.is_regular_file()) files.push_back(item.path());
            }
        } else {
            files.push_back(path);
        }
    }
    return files;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::filesystem::path> files = inputs(argc, argv);
    if (files.empty()) {
        std::cerr << "usage: " << argv[0] << " CORPUS_DIR_OR_FILE...: no inputs found\n";
        return 2;
    }
    int failures = 0;
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            std::cerr << file.string() << ": cannot read\n";
            ++failures;
            continue;
        }
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        try {
            entry_checks::check_entry(
                entry_checks::entry_from_bytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                kBudget);
        } catch (const entry_checks::CheckFailure& failure) {
            std::cerr << file.string() << ": " << failure.what() << '\n';
            ++failures;
        }
    }
    std::cout << files.size() << " inputs replayed, " << failures << " failed\n";
    return failures == 0 ? 0 : 1;
}
