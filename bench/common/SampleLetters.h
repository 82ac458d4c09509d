// French letters that the benchmarks write as their files: eight subjects in turn, each
// letter numbered so no two files get the same title.
#pragma once

#include <array>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace lumaro::bench {

inline const std::array<const char*, 8> letterSubjects
    = { "Facture d'électricité", "Compte rendu de réunion", "Bulletin de salaire", "Devis de travaux",
          "Relevé de compte", "Invitation au séminaire", "Programme du voyage", "Contrat de location" };

[[nodiscard]] inline std::string sampleLetter(int i)
{
    return std::string(letterSubjects[static_cast<std::size_t>(i) % letterSubjects.size()]) + " numéro "
        + std::to_string(i) + "\nMadame, Monsieur, veuillez trouver ci-joint le document demandé.\nMontant : "
        + std::to_string(100 + i) + ",00 EUR\nFait à Lyon, le 12/03/2026\n";
}

// Letters first to first + count - 1 written into folder (made if need be), each file named
// by the printf pattern with the letter's number; the files in that order.
inline std::vector<std::filesystem::path> writeLetters(
    const std::filesystem::path& folder, const char* pattern, int count, int first = 0)
{
    std::filesystem::create_directories(folder);
    std::vector<std::filesystem::path> files;
    files.reserve(static_cast<std::size_t>(count));
    for (int i = first; i < first + count; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, pattern, i);
        files.push_back(folder / name);
        std::ofstream(files.back(), std::ios::binary) << sampleLetter(i);
    }
    return files;
}

} // namespace lumaro::bench
