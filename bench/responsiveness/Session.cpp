/*
 * Builds a complete application over one size's files and hands out its model, notifications and
 * windows. The application is owned here, so the references and window pointers returned must not
 * be used after the session ends. Construction turns the ground's paths into options, the other
 * calls pass straight through to the application, and destruction runs the event loop until it has
 * ended.
 */
#include "responsiveness/Session.h"

#include "LumaroApp.h"
#include "responsiveness/Ground.h"
#include "responsiveness/Measurement.h"
#include "store/Store.h"
#include "ui/Scenes.h"

#include <cstdio>

namespace lumaro::bench {

namespace {

    LumaroAppOptions sessionOptions(const Ground& ground, int count, QDBusConnection bus)
    {
        LumaroAppOptions options {
            .bus = std::move(bus),
            .notifications = { .ledgerFile = ground.ledgerFile(count), .findIcon = {} },
            .settingsFile = ground.settingsFile(count),
            .model = {},
            .openFolder = [](const std::filesystem::path&) {},
            .picksFolders = false,
            .hearsWakes = false,
            .endsTheLoop = false,
        };
        options.model.stabilizer = FileStabilizer { std::chrono::nanoseconds(0), std::chrono::nanoseconds(0),
            std::chrono::seconds(120) };
        return options;
    }

} // namespace

// The store is handed over with its ownership, so it is not kept or closed here.
Session::Session(const Ground& ground, int count, QDBusConnection bus)
    : app_(std::make_unique<LumaroApp>(
        std::make_unique<Store>(ground.storeFile(count)), sessionOptions(ground, count, std::move(bus))))
{
}

Session::~Session()
{
    // quit() may leave work to the event loop, so the loop is run before app_ is destroyed. After
    // 120 s a message is printed and destruction goes on, since a destructor must not throw.
    app_->quit();
    if (!runUntil([this] { return app_->hasEnded(); }, std::chrono::seconds(120)))
        std::fprintf(stderr, "the application did not end within 120 s\n");
}

AppModel& Session::model() const { return app_->model(); }

Notifications& Session::notifications() const { return app_->notifications(); }

ui::MenuWindow& Session::menuWindow() const { return app_->scenes().menuWindow(); }

QWidget* Session::window(const char* identifier) const
{
    return app_->scenes().windows().window(QString::fromLatin1(identifier));
}

QWidget* Session::open(const char* identifier)
{
    return app_->scenes().windows().open(QString::fromLatin1(identifier));
}

void Session::close(const char* identifier)
{
    app_->scenes().windows().close(QString::fromLatin1(identifier));
}

} // namespace lumaro::bench
