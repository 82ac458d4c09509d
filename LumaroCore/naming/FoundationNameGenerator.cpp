/*
 * Gets a title from the local model by sending instructions, a prompt and a schema, then decoding
 * the JSON answer. generateTitle checks availability, takes the process-wide busy flag, builds the
 * request and hands it to withDeadline. The flag moves into that operation with the request, so
 * its release follows the model's answer and not the caller's wait. instructions() also feeds
 * prewarm, so both send the same text for the same language.
 */
#include "naming/FoundationNameGenerator.h"

#include "naming/ActiveGeneration.h"
#include "naming/ProposedName.h"
#include "naming/WithDeadline.h"
#include "platform/ModelServerError.h"
#include "text/Dates.h"
#include "text/Join.h"
#include "text/Localization.h"
#include "text/Unicode.h"

#include <array>
#include <string_view>
#include <utility>

namespace lumaro {

namespace {

// Adjacent literals with no comma between them form one line. The array size must follow the
// entries: too small does not compile, too large adds empty lines at the end of the instructions.
constexpr std::array<std::string_view, 23> frenchInstructionLines {
    "Tu nommes des fichiers. On te donne le résumé d'un fichier (type, texte lu, contenu visuel détecté). "
    "Tu réponds par un titre court qui permettra de retrouver ce fichier plus tard.",
    "",
    "Règles :",
    "- 3 à 6 mots, en français.",
    "- Utilise uniquement des informations présentes dans le résumé. N'invente aucun nom, montant, date ou lieu.",
    "- Commence par le sujet le plus précis : l'organisation, le produit ou la personne, puis la nature du document.",
    "- Document périodique (bulletin de paie, relevé, facture, quittance) : si une « Période détectée » est "
    "fournie, termine par cette période, recopiée telle quelle. Sinon, pas de date.",
    "- Pas d'extension, pas de ponctuation finale, pas de guillemets.",
    "- N'écris pas « Capture d'écran de », « Image de », « Document » ou « Fichier ».",
    "- Les labels visuels sont en anglais : traduis-les en français.",
    "- Transcription de la parole : nomme le sujet dont on parle (réunion, appel, idée), pas les mots exacts ; "
    "elle peut contenir des erreurs de reconnaissance, ne recopie pas un nom propre douteux.",
    "- Courrier électronique : pars de l'objet et de l'expéditeur.",
    "- Tableur, présentation : pars du titre de la feuille ou de la première diapositive.",
    "",
    "Exemples :",
    "Période détectée : octobre 2026, texte lu : « EDF Facture n° 10458821 Montant TTC 84,20 € » → Facture EDF octobre 2026",
    "Période détectée : mars 2026, texte lu : « BULLETIN DE PAIE ACME SAS » → Bulletin de paie ACME mars 2026",
    "Texte lu : « func applicationDidFinishLaunching(_ notification: Notification) » → Code Swift applicationDidFinishLaunching",
    "Contenu visuel : cat (0.92), sofa (0.71), texte lu : aucun → Chat sur un canapé",
    "Texte lu : « Votre billet Paris Gare de Lyon → Marseille Saint-Charles TGV INOUI » → Billet TGV Paris Marseille",
    "Type : enregistrement audio, transcription : « bon alors pour le budget marketing du trimestre on part sur » "
    "→ Réunion budget marketing trimestre",
    "Type : courrier électronique, texte lu : « Objet : Confirmation de réservation De : Airbnb » → Confirmation réservation Airbnb",
    "Type : tableur (Excel), texte lu : « Suivi des dépenses 2026 Mois Loyer Courses » → Suivi des dépenses 2026",
};

// Serves the languages other than French. {LANGUAGE} occurs in two rules and is filled in by
// instructions(); the period label stays in French, with its meaning in brackets.
constexpr std::array<std::string_view, 16> englishInstructionLines {
    "You name files. You receive a summary of a file (type, text read, detected visual content). "
    "Answer with a short title that will help find this file later.",
    "",
    "Rules:",
    "- 3 to 6 words, written in {LANGUAGE}.",
    "- Use only information present in the summary. Never invent names, amounts, dates or places.",
    "- Start with the most specific subject: organisation, product or person, then the kind of document.",
    "- Periodic document (payslip, statement, invoice): if a \"Période détectée\" (detected period) is given, "
    "end with it, translated into {LANGUAGE}. Otherwise no date.",
    "- No extension, no trailing punctuation, no quotes.",
    "- Do not write \"Screenshot of\", \"Image of\", \"Document\" or \"File\".",
    "- Speech transcript: name the topic being discussed (meeting, call, idea), not the exact words; "
    "it may contain recognition errors, do not copy a doubtful proper name.",
    "- Email: start from the subject and the sender. Spreadsheet, presentation: start from the sheet or first slide title.",
    "",
    "Examples:",
    "Text read: \"EDF Invoice no. 10458821 Total 84.20 € Due 11/15\" → EDF invoice 10458821",
    "Text read: \"func applicationDidFinishLaunching(_ notification: Notification)\" → Swift code applicationDidFinishLaunching",
    "Visual content: cat (0.92), sofa (0.71), text read: none → Cat on a sofa",
};

std::string replacingAll(std::string text, std::string_view placeholder, std::string_view value)
{
    // The search resumes after the inserted value, so a value that contains the placeholder is not
    // expanded again. The placeholder must not be empty: it would be found at every position and
    // the loop would not end.
    for (std::size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + value.size()))
        text.replace(at, placeholder.size(), value);
    return text;
}

// The name that English gives the language's code; ICU answers with the code itself when it
// has no name.
std::string englishNameOfLanguage(std::string_view language)
{
    std::string code = text::languageCode(language);
    if (code.empty())
        code = "en";
    const std::string name = text::englishLanguageName(code);
    // A code that comes back as its own name, such as "xx" for "xx", would put a meaningless word
    // in the rules, so the titles are asked for in English instead.
    if (name.empty() || text::lowercased(name) == text::lowercased(code))
        return "English";
    return name;
}

// Holds the busy flag; clears it when destroyed, unless it was moved from. It travels into
// the request's operation, so the flag clears when the request has ended, or at once when
// the operation never gets to run.
class BusyFlag {
public:
    // Does not take the flag itself: create one only after tryStart() has succeeded, or the
    // destructor would clear a flag that another generation holds.
    BusyFlag() = default;
    // The source gives up its hold, so finish() runs once however often the object is moved.
    // Declaring this constructor also rules out copies, which makes a lambda that captures a
    // BusyFlag move-only.
    BusyFlag(BusyFlag&& other) noexcept : held_(std::exchange(other.held_, false)) { }
    BusyFlag& operator=(BusyFlag&&) = delete;
    ~BusyFlag()
    {
        if (held_)
            ActiveGeneration::shared().finish();
    }

private:
    bool held_ = true;
};

} // namespace

FoundationNameGenerator::Availability FoundationNameGenerator::availability(
    std::string_view language, ModelServer& model, std::stop_token stop)
{
    return availability(model.status(std::move(stop)), language, model);
}

FoundationNameGenerator::Availability FoundationNameGenerator::availability(
    ModelServer::Status status, std::string_view language, const ModelServer& model)
{
    switch (status) {
    case ModelServer::Status::available:
        // The question is put for the bare language code, so the region in "fr-FR" plays no part.
        if (model.supportsLanguage(text::languageCode(text::minimalIdentifier(language))))
            return Availability::available();
        return Availability::unavailable(text::localized("Langue non prise en charge par le modèle local."));
    case ModelServer::Status::notEligible:
        return Availability::unavailable(text::localized("Cet ordinateur ne prend pas en charge le modèle local."));
    case ModelServer::Status::notAnswering:
        return Availability::unavailable(text::localized("Le modèle local est désactivé ou son serveur ne répond pas."));
    case ModelServer::Status::notReady:
        return Availability::unavailable(text::localized("Le modèle est en cours de chargement."));
    case ModelServer::Status::unavailable:
        // Leaves the switch for the general reason below. With no default label, compilers that
        // check enum switches can point out a status added later.
        break;
    }
    return Availability::unavailable(text::localized("Modèle indisponible."));
}

std::string FoundationNameGenerator::instructions() const
{
    if (text::languageCode(language) == "fr")
        return text::joined(frenchInstructionLines, "\n");
    return replacingAll(text::joined(englishInstructionLines, "\n"), "{LANGUAGE}", englishNameOfLanguage(language));
}

std::string FoundationNameGenerator::prompt(const ContentSummary& summary) const
{
    // The schema is written into the message as text as well as being set in the request by
    // generateTitle. Its heading is French whatever the title language.
    return summary.promptDescription(text::minimalIdentifier(language)) + "\n\nSchéma JSON de la réponse :\n"
        + ProposedName::schema().dump();
}

std::string FoundationNameGenerator::generateTitle(const ContentSummary& summary, std::stop_token stop)
{
    // This check comes before the busy flag is taken, so an unavailable model is reported as such
    // even during another generation. The token is copied here because withDeadline still needs
    // it.
    const Availability answer = model ? availability(language, *model, stop)
                                      : Availability::unavailable(text::localized("Modèle indisponible."));
    if (!answer.isAvailable())
        throw NameGenerationError::modelUnavailable(answer.reason());
    if (!ActiveGeneration::shared().tryStart())
        throw NameGenerationError::busy();
    // Created straight after tryStart(), so an exception while the request is being built also
    // clears the flag.
    BusyFlag busy;

    ModelServer::Request request;
    request.instructions = instructions();
    request.prompt = prompt(summary);
    request.schemaName = ProposedName::schemaName;
    request.schema = ProposedName::schema();
    request.maxTokens = maxResponseTokens;
    // The deadline race asks the transfer to stop; this limit ends it even if that is lost.
    request.hardLimit = 2 * timeout;

    // The operation owns what it uses: a shared pointer to the model, the request and the flag. It
    // refers to neither this generator nor the summary, so it does not depend on their lifetime.
    // It is mutable because the flag is moved out of its capture.
    return withDeadline(timeout, std::move(stop),
        [model = model, request = std::move(request), busy = std::move(busy)](std::stop_token requestStop) mutable {
            std::string content;
            {
                // Moving the flag into this inner scope clears it as soon as respond() returns or
                // throws, before the answer is decoded and regardless of when the lambda itself is
                // destroyed.
                const BusyFlag ending = std::move(busy);
                content = model->respond(request, requestStop);
            }
            try {
                // Only decoding sits inside the try block, so errors from respond() leave with
                // their own type while a malformed answer becomes invalidResponse.
                return ProposedName::fromContent(content).title;
            } catch (const DecodingError&) {
                throw ModelServerError::invalidResponse();
            }
        });
}

void FoundationNameGenerator::prewarm() const
{
    // Does nothing without a model. The text depends on the language at the time of the call, so a
    // later change of language makes generateTitle send different instructions.
    if (model)
        model->prewarm(instructions());
}

} // namespace lumaro
