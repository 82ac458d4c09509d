#include "appsupport/Coordinator.h"

#include "platform/FolderBookmark.h"

#include <QTest>
#include <qcorotask.h>

namespace lumaro::testing {

Coordinator::Coordinator(AppModel::Options options)
    : options_(std::move(options))
    , server_(std::make_unique<TestNotificationServer>(bus_))
{
    // Nothing listens on the discard port: a model server running on the machine never gives
    // the titles. Tests that want a model point the setting at one of their own.
    settings().setModelEndpoint("http://127.0.0.1:9/v1");
    open();
}

Coordinator::~Coordinator() { close(); }

void Coordinator::open()
{
    store_ = std::make_unique<Store>(storeFile());
    notifications_ = std::make_unique<Notifications>(bus_.connection("lumaro"), root_ / "state" / "notifications.json");
    notifier_ = std::make_unique<Notifier>(*notifications_);
    model_ = std::make_unique<SeededModel>(store_->mainContext(), *notifier_, settings(), options_);
}

void Coordinator::restart()
{
    close();
    open();
}

void Coordinator::close()
{
    // The application's orderly end: the coordinator's work is over before it goes.
    if (model_)
        QCoro::waitFor(model_->shutDown());
    model_.reset();
    notifier_.reset();
    notifications_.reset();
    store_.reset();
}

std::shared_ptr<WatchedFolder> Coordinator::addFolder(const std::string& name, bool automatic)
{
    const auto path = root_ / name;
    std::filesystem::create_directories(path);
    auto folder = std::make_shared<WatchedFolder>(path, FolderBookmark::create(path).encode());
    folder->setAutomatic(automatic);
    context().insert(folder);
    context().save();
    return folder;
}

std::shared_ptr<WatchedFolder> Coordinator::addOnlyFolderAndWaitForItsWatcher(const std::string& name)
{
    const auto folder = root() / name;
    std::filesystem::create_directories(folder);
    model().addFolder(folder);
    const auto folders = model().folders().folders();
    if (folders.size() != 1)
        return nullptr;
    const Uuid id = folders.front()->id();
    if (!QTest::qWaitFor([&] { return model().isWatching(id); }, 30000))
        return nullptr;
    return folders.front();
}

} // namespace lumaro::testing
