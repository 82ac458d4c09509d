// The application's log: one function per line the application writes, so every caller
// writes the same text and no caller builds a format. File names, current or proposed, are
// private and written as "<private>" unless the environment holds LUMARO_LOG_PRIVATE=1 when
// the logger is made; folder paths, rejection names, sources, confidences and error
// descriptions are public. Lines go to the journal (standard error without one) or, when
// asked, straight to standard error. Writing never throws and is safe from any thread.
#pragma once

#include "files/FileEligibility.h"
#include "naming/ConfidenceScorer.h"

#include <string>
#include <string_view>

namespace lumaro {

class AppLogger {
public:
    enum class Output {
        journal, // standard error for each line no journal takes
        standardError,
    };

    explicit AppLogger(Output output = Output::journal);

    [[nodiscard]] Output output() const { return output_; }
    [[nodiscard]] bool showsPrivateValues() const { return showPrivate_; }

    // info "surveillance de <folder>"
    void watching(std::string_view folderPath) const;
    // error "surveillance impossible de <folder> : <description>"
    void watchFailed(std::string_view folderPath, std::string_view description) const;
    // error "Réglages : <description>": a setting could not be written.
    void settingsFailed(std::string_view description) const;
    // error "<text> (<cause>)": what the user was shown, with the system's words for it.
    void failed(std::string_view text, std::string_view cause) const;
    // error "Base de données : <description>": the store could not save.
    void storeFailed(std::string_view description) const;
    // error "Base de données, lecture (<what>) : <description>": a fetch failed and gave nothing.
    void storeReadFailed(std::string_view what, std::string_view description) const;
    // debug "ignoré (<rejection>) : <file>"
    void ignored(FileEligibility::Rejection rejection, std::string_view fileName) const;
    // info "traitement : <file>"
    void processing(std::string_view fileName) const;
    // info "aucune proposition : <file>"
    void noProposal(std::string_view fileName) const;
    // info "proposition <source> conf <confidence> : <proposed file>"
    void proposal(ConfidenceScorer::Source source, double confidence, std::string_view fileName) const;
    // error "pipeline <file>: <description>"
    void pipelineFailed(std::string_view fileName, std::string_view description) const;
    // info "analyse : <file>"
    void analysing(std::string_view fileName) const;
    // info "analyse sans proposition : <file>"
    void analysisWithoutProposal(std::string_view fileName) const;
    // info "proposition existante conf <confidence> : <proposed file>"
    void existingProposal(double confidence, std::string_view fileName) const;
    // error "analyse <file>: <description>"
    void analysisFailed(std::string_view fileName, std::string_view description) const;
    // info "notifications autorisées : true|false"
    void notificationsAuthorized(bool granted) const;
    // error "notifications: <description>"
    void notificationsFailed(std::string_view description) const;
    // info "modèle local disponible", or "modèle local indisponible : <reason>": the model's
    // status has changed, or was read for the first time.
    void modelStatus(bool available, std::string_view reason) const;
    // error "tâche interrompue : <description>": a job ended on an exception nothing expected.
    // Its text may hold any path, so it is private.
    void jobFailed(std::string_view description) const;

    // A confidence as printf's %f writes it in the C locale ("0.850000"), whatever the
    // user's locale: log lines stay comparable between machines.
    [[nodiscard]] static std::string confidenceText(double confidence);

private:
    enum class Level { debug, info, error };

    void write(Level level, const std::string& message) const;
    [[nodiscard]] std::string privateValue(std::string_view value) const;

    Output output_;
    bool showPrivate_;
};

// The application's one logger, made on first use, writing to the journal.
[[nodiscard]] const AppLogger& appLogger();

} // namespace lumaro
