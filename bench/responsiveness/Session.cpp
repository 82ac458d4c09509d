#include "responsiveness/Session.h"

#include "model/AppModel.h"
#include "model/Notifier.h"
#include "platform/FileManager.h"
#include "platform/Notifications.h"
#include "responsiveness/Ground.h"
#include "responsiveness/Measurement.h"
#include "store/Store.h"
#include "ui/Scenes.h"

#include <QThreadPool>

#include <qcorotask.h>

#include <cstdio>

namespace lumaro::bench {

Session::Session(const Ground& ground, int count, QDBusConnection bus)
    : store_(std::make_unique<Store>(ground.storeFile(count)))
    , notifications_(std::make_unique<Notifications>(
          bus, NotificationsOptions { .ledgerFile = ground.ledgerFile(count), .findIcon = {} }))
    , notifier_(std::make_unique<Notifier>(*notifications_))
{
    AppModel::Options options;
    options.stabilizer = FileStabilizer { std::chrono::nanoseconds(0), std::chrono::nanoseconds(0),
        std::chrono::seconds(120) };
    model_ = std::make_unique<AppModel>(
        store_->mainContext(), *notifier_, AppSettings(ground.settingsFile(count)), std::move(options));
    fileManager_ = std::make_unique<FileManager>([](const std::filesystem::path&) {}, bus);
    scenes_ = std::make_unique<ui::Scenes>(*model_, *fileManager_);
    model_->start();
    scenes_->start();
}

Session::~Session()
{
    // As the application quits: the coordinator's orderly end is awaited, then the parts go
    // in the application's order.
    QCoro::Task<> ending = model_->shutDown();
    if (!runUntil([&] { return ending.isReady(); }, std::chrono::seconds(120)))
        std::fprintf(stderr, "the coordinator did not end within 120 s\n");
    scenes_.reset();
    model_.reset();
    QThreadPool::globalInstance()->waitForDone();
    fileManager_.reset();
    notifier_.reset();
    notifications_.reset();
    store_.reset();
}

ui::MenuWindow& Session::menuWindow() const { return scenes_->menuWindow(); }

QWidget* Session::window(const char* identifier) const
{
    return scenes_->windows().window(QString::fromLatin1(identifier));
}

QWidget* Session::open(const char* identifier)
{
    return scenes_->windows().open(QString::fromLatin1(identifier));
}

void Session::close(const char* identifier) { scenes_->windows().close(QString::fromLatin1(identifier)); }

} // namespace lumaro::bench
