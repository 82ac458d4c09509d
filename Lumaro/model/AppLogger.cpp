/*
 * Turns the application's events into French log lines and hands each to one private writer, which
 * picks the journal or standard error. The event functions only assemble text: names pass through
 * a masking step, confidences through a locale-free formatter, and the finished string goes out
 * with its level. The two members are set at construction and only read afterwards, so the
 * functions can all be const and need no order of calls.
 */
#include "model/AppLogger.h"

#include "platform/SystemLog.h"

#include <array>
#include <charconv>
#include <cstdlib>
#include <cstring>

namespace lumaro {

namespace {

// Only the exact text "1" turns masking off: an unset variable, an empty one or "true" leaves
// names hidden.
bool privateLoggingRequested()
{
    const char* value = std::getenv("LUMARO_LOG_PRIVATE");
    return value && std::strcmp(value, "1") == 0;
}

} // namespace

// The environment is read here once, so changing the variable later has no effect on a logger
// already made.
AppLogger::AppLogger(Output output) : output_(output), showPrivate_(privateLoggingRequested()) { }

void AppLogger::watching(std::string_view folderPath) const
{
    write(Level::info, "surveillance de " + std::string(folderPath));
}

void AppLogger::watchFailed(std::string_view folderPath, std::string_view description) const
{
    write(Level::error,
        "surveillance impossible de " + std::string(folderPath) + " : " + std::string(description));
}

void AppLogger::settingsFailed(std::string_view description) const
{
    write(Level::error, "Réglages : " + std::string(description));
}

// An empty cause would leave "text ()", which is why AppModel::reportError calls this only when it
// has one.
void AppLogger::failed(std::string_view text, std::string_view cause) const
{
    write(Level::error, std::string(text) + " (" + std::string(cause) + ")");
}

void AppLogger::storeFailed(std::string_view description) const
{
    write(Level::error, "Base de données : " + std::string(description));
}

void AppLogger::storeReadFailed(std::string_view what, std::string_view description) const
{
    write(Level::error, "Base de données, lecture (" + std::string(what) + ") : " + std::string(description));
}

void AppLogger::ignored(FileEligibility::Rejection rejection, std::string_view fileName) const
{
    write(Level::debug, "ignoré (" + std::string(rawValue(rejection)) + ") : " + privateValue(fileName));
}

void AppLogger::processing(std::string_view fileName) const
{
    write(Level::info, "traitement : " + privateValue(fileName));
}

void AppLogger::noProposal(std::string_view fileName) const
{
    write(Level::info, "aucune proposition : " + privateValue(fileName));
}

// With a confidence of 0.85 and masking on, the line ends in "conf 0.850000 : <private>".
void AppLogger::proposal(ConfidenceScorer::Source source, double confidence, std::string_view fileName) const
{
    write(Level::info,
        "proposition " + std::string(rawValue(source)) + " conf " + confidenceText(confidence) + " : "
            + privateValue(fileName));
}

void AppLogger::pipelineFailed(std::string_view fileName, std::string_view description) const
{
    write(Level::error, "pipeline " + privateValue(fileName) + ": " + std::string(description));
}

void AppLogger::analysing(std::string_view fileName) const
{
    write(Level::info, "analyse : " + privateValue(fileName));
}

void AppLogger::analysisWithoutProposal(std::string_view fileName) const
{
    write(Level::info, "analyse sans proposition : " + privateValue(fileName));
}

void AppLogger::existingProposal(double confidence, std::string_view fileName) const
{
    write(Level::info, "proposition existante conf " + confidenceText(confidence) + " : " + privateValue(fileName));
}

void AppLogger::analysisFailed(std::string_view fileName, std::string_view description) const
{
    write(Level::error, "analyse " + privateValue(fileName) + ": " + std::string(description));
}

void AppLogger::notificationsAuthorized(bool granted) const
{
    // The parentheses matter: + binds tighter than ?:, so without them the joined string would
    // become the condition.
    write(Level::info, std::string("notifications autorisées : ") + (granted ? "true" : "false"));
}

void AppLogger::notificationsFailed(std::string_view description) const
{
    write(Level::error, "notifications: " + std::string(description));
}

// The reason is read only when the model is unavailable; otherwise it is dropped.
void AppLogger::modelStatus(bool available, std::string_view reason) const
{
    write(Level::info,
        available ? std::string("modèle local disponible")
                  : "modèle local indisponible : " + std::string(reason));
}

void AppLogger::jobFailed(std::string_view description) const
{
    write(Level::error, "tâche interrompue : " + privateValue(description));
}

std::string AppLogger::confidenceText(double confidence)
{
    std::array<char, 400> buffer {}; // room for the largest double in fixed notation
    // The largest double takes 309 digits, a point and 6 decimals, 317 characters with a sign, so
    // 400 is enough.
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), confidence, std::chars_format::fixed, 6);
    if (result.ec != std::errc {}) {
        return "?";
    }
    // to_chars writes no terminating zero; the end of the text comes from result.ptr.
    return std::string(buffer.data(), result.ptr);
}

void AppLogger::write(Level level, const std::string& message) const
{
    // Whatever is neither error nor info falls to debug, so a level added to the enum needs its
    // own branch here.
    const auto priority = level == Level::error ? SystemLog::Priority::error
        : level == Level::info                  ? SystemLog::Priority::info
                                                : SystemLog::Priority::debug;
    // The journal is tried only when it is the chosen output, and a refused line falls through to
    // standard error instead of being lost.
    if (output_ == Output::journal && SystemLog::sendToJournal(priority, message)) {
        return;
    }
    SystemLog::writeToStandardError(priority, message);
}

// The placeholder replaces the whole value, even an empty one, so neither its length nor its
// extension shows.
std::string AppLogger::privateValue(std::string_view value) const
{
    return showPrivate_ ? std::string(value) : std::string("<private>");
}

const AppLogger& appLogger()
{
    // Initialisation of a local static is thread-safe, so concurrent first calls still make one
    // logger; that first call also fixes the masking choice.
    static const AppLogger logger;
    return logger;
}

} // namespace lumaro
