#include "ScreenStates.h"

#include "model/Batch.h"
#include "store/RenameRecord.h"

#include <chrono>

namespace lumaro::screens {

namespace {

using namespace std::chrono_literals;

PendingProposal proposal(const std::filesystem::path& folder, const std::string& original, const std::string& title,
    const std::string& baseName)
{
    Proposal made;
    made.id = Uuid::random();
    made.url = folder / original;
    made.title = title;
    made.baseName = baseName;
    made.confidence = 0.72;
    return { made, Uuid::random() };
}

std::vector<PendingProposal> twoProposals(const std::filesystem::path& folder)
{
    return {
        proposal(folder, "Scan_20240312_0001.pdf", "Facture EDF mars 2024", "2024-03-12 Facture EDF mars 2024"),
        proposal(folder, "IMG_4821.jpg", "Ticket de caisse boulangerie", "2024-03-14 Ticket de caisse boulangerie"),
    };
}

void addRecords(ScreenSeed& seed, int count)
{
    static const char* const titles[] = { "Contrat de location appartement", "Relevé bancaire février",
        "Attestation d'assurance habitation", "Bulletin de salaire janvier", "Devis plomberie salle de bain",
        "Facture internet", "Ordonnance pharmacie", "Billet de train Lyon Paris", "Avis d'imposition",
        "Quittance de loyer", "Carte grise", "Compte rendu réunion" };
    const auto now = std::chrono::system_clock::now();
    for (int index = 0; index < count; ++index) {
        RenameRecord::Commit commit;
        commit.folderPath = seed.folder.string();
        commit.originalName = "document-" + std::to_string(index + 1) + ".pdf";
        commit.newName = std::string(titles[index % 12]) + ".pdf";
        commit.automatic = index % 3 == 0;
        auto record = RenameRecord::create(commit);
        record->setDate(now - std::chrono::minutes(7) * (index * index + 1));
        static const RenameRecord::Status statuses[] = { RenameRecord::Status::done, RenameRecord::Status::done,
            RenameRecord::Status::undone, RenameRecord::Status::failed, RenameRecord::Status::pending };
        record->setStatus(statuses[index % 5]);
        seed.context.insert(record);
    }
    seed.context.save();
}

std::shared_ptr<Batch> batch(const std::filesystem::path& folder, int total, int analysed, int items)
{
    auto made = std::make_shared<Batch>("Téléchargements", folder, true);
    made->setTotal(total);
    for (int index = 0; index < items; ++index)
        made->appendItem(BatchItem::make(proposal(folder, "file" + std::to_string(index) + ".pdf", "Titre",
            "Titre").proposal, 0.6));
    made->setAnalysed(analysed);
    return made;
}

} // namespace

std::vector<ScreenState> screenStates()
{
    const auto unavailable = FoundationNameGenerator::Availability::unavailable(
        "Le modèle local est désactivé ou son serveur ne répond pas.");
    const auto folder = [](ScreenSeed& seed) { addFolder(seed, seed.folder); };
    const auto nothing = [](ScreenModel&, const std::filesystem::path&) { };
    return {
        { "idle-no-folder", {}, nothing },
        { "idle-watching", folder, nothing },
        { "processing", folder, [=](ScreenModel& model, const auto&) {
             model.seedModelStatus(unavailable);
             model.seedProcessingName("Numérisation_2024-03-12_document_très_long_à_renommer_0001.pdf");
         } },
        { "simple-mode", folder, [=](ScreenModel& model, const auto&) { model.seedModelStatus(unavailable); } },
        { "error-banner", folder, [](ScreenModel& model, const auto&) {
             model.reportError("Renommage impossible : « Scan_20240312_0001.pdf » n'existe plus dans "
                               "« Téléchargements ». Le fichier a peut-être été déplacé ou supprimé par une "
                               "autre application pendant l'analyse de son contenu.");
         } },
        { "one-pending", folder, [](ScreenModel& model, const auto& folder) {
             model.seedPending({ twoProposals(folder).front() });
         } },
        { "two-pending", [](ScreenSeed& seed) {
             addFolder(seed, seed.folder);
             addRecords(seed, 2);
         }, [](ScreenModel& model, const auto& folder) { model.seedPending(twoProposals(folder)); } },
        { "editing", folder, [](ScreenModel& model, const auto& folder) {
             model.seedPending(twoProposals(folder));
         }, true },
        { "long-names", folder, [](ScreenModel& model, const auto& folder) {
             model.seedPending({ proposal(folder, "Numérisation_du_2024-03-12_à_09h41_document_0001_copie_finale.pdf",
                 "Attestation de domicile",
                 "2024-03-12 Attestation de domicile établie par la mairie pour le dossier de demande de "
                 "passeport et de carte nationale d'identité") });
         } },
        { "recent-five-of-twelve", [](ScreenSeed& seed) {
             addFolder(seed, seed.folder);
             addRecords(seed, 12);
         }, nothing },
        { "batch-analysing", folder, [](ScreenModel& model, const auto& folder) {
             model.seedBatch(batch(folder, 40, 12, 5));
         } },
        { "batch-finished-plural", folder, [](ScreenModel& model, const auto& folder) {
             model.seedBatch(batch(folder, 40, 40, 3));
         } },
        { "batch-finished-singular", folder, [](ScreenModel& model, const auto& folder) {
             model.seedBatch(batch(folder, 1, 1, 1));
         } },
        { "batch-empty", folder, [](ScreenModel& model, const auto& folder) {
             model.seedBatch(batch(folder, 0, 0, 0));
         } },
    };
}

} // namespace lumaro::screens
