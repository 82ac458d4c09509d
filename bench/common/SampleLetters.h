// French letters that the batch and coordinator benchmarks write as their files: eight
// subjects in turn, each letter numbered so no two files get the same title.
#pragma once

#include <array>
#include <cstddef>
#include <string>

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

} // namespace lumaro::bench
