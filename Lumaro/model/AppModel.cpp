#include "model/AppModel.h"

#include "extraction/ReaderProcess.h"
#include "model/AppLogger.h"
#include "store/StoreError.h"
#include "text/Localization.h"

namespace lumaro {

AppModel::AppModel(MainContext& context, Notifier& notifier, AppSettings settings, QObject* parent)
    : AppModel(context, notifier, std::move(settings), Options {}, parent)
{
}

AppModel::AppModel(MainContext& context, Notifier& notifier, AppSettings settings, Options options, QObject* parent)
    : QObject(parent)
    , context_(context)
    , notifier_(notifier)
    , settings_(std::move(settings))
    , stabilizer_(options.stabilizer)
    , summarizer_(options.summarizer ? std::move(options.summarizer) : std::make_shared<ReaderProcess>())
    , logger_(options.logger ? *options.logger : appLogger())
{
    // The defaults are held in code by AppSettings, so registering them writes nothing. The
    // stored switch is taken as it stands: at creation it neither writes back nor acts.
    paused_ = settings_.paused();
}

AppModel::~AppModel()
{
    stopWorker();
}

namespace {

// Assigns and reports whether the value changed, so that equal writes notify nobody.
template <class T>
bool assignChanged(T& field, T value)
{
    if (field == value)
        return false;
    field = std::move(value);
    return true;
}

} // namespace

void AppModel::setPending(std::vector<PendingProposal> value)
{
    if (assignChanged(pending_, std::move(value)))
        emit pendingChanged();
}

void AppModel::setProcessingName(std::optional<std::string> value)
{
    if (assignChanged(processingName_, std::move(value)))
        emit processingNameChanged();
}

void AppModel::setBatch(std::shared_ptr<Batch> value)
{
    if (assignChanged(batch_, std::move(value)))
        emit batchChanged();
}

void AppModel::setModelStatus(Availability value)
{
    if (assignChanged(modelStatus_, std::move(value)))
        emit modelStatusChanged();
}

void AppModel::setLastError(std::optional<std::string> value)
{
    if (assignChanged(lastError_, std::move(value)))
        emit lastErrorChanged();
}

void AppModel::storePaused(bool value)
{
    if (assignChanged(paused_, value))
        emit pausedChanged();
}

bool AppModel::save()
{
    try {
        context_.save();
        return true;
    } catch (const StoreError& error) {
        appLogger().storeFailed(error.description());
        setLastError(text::localized("Journal non enregistré : ") + error.description());
        return false;
    }
}

std::vector<std::shared_ptr<WatchedFolder>> AppModel::fetchFolders()
{
    try {
        return context_.fetchFolders();
    } catch (const StoreError&) {
        return {};
    }
}

} // namespace lumaro
