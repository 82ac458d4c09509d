// The coordinator operations the windows call, in one place. Some (the pause switch, choosing
// a folder, the request to edit a proposal) are still arriving in the coordinator; each call
// here binds to its operation as soon as the coordinator has it, and until then only logs
// that the build lacks it, so the windows are complete and nothing changes when it lands.
#pragma once

#include "model/AppModel.h"
#include "platform/Uuid.h"
#include "store/RenameRecord.h"

#include <QtGlobal>

#include <filesystem>
#include <optional>
#include <string>

namespace lumaro::ui::CoordinatorCalls {

namespace detail {
inline void missing(const char* operation) { qWarning("lumaro: the coordinator has no %s yet", operation); }
}

template <class Model = AppModel>
void accept(Model& model, const Uuid& id, std::optional<std::string> title)
{
    if constexpr (requires { model.accept(id, title); })
        static_cast<void>(model.accept(id, std::move(title)));
    else
        detail::missing("accept");
}

template <class Model = AppModel>
void ignore(Model& model, const Uuid& id)
{
    if constexpr (requires { model.ignore(id); })
        static_cast<void>(model.ignore(id));
    else
        detail::missing("ignore");
}

template <class Model = AppModel>
void ignoreAll(Model& model)
{
    if constexpr (requires { model.ignoreAll(); })
        static_cast<void>(model.ignoreAll());
    else
        detail::missing("ignoreAll");
}

template <class Model = AppModel>
void undo(Model& model, RenameRecord& record)
{
    if constexpr (requires { model.undo(record); })
        static_cast<void>(model.undo(record));
    else
        detail::missing("undo");
}

template <class Model = AppModel>
void setPaused(Model& model, bool paused)
{
    if constexpr (requires { model.setPaused(paused); })
        static_cast<void>(model.setPaused(paused));
    else
        detail::missing("setPaused");
}

template <class Model = AppModel>
void chooseFolder(Model& model)
{
    if constexpr (requires { model.chooseFolder(std::optional<std::filesystem::path>()); })
        static_cast<void>(model.chooseFolder(std::optional<std::filesystem::path>()));
    else if constexpr (requires { model.chooseFolder(); })
        static_cast<void>(model.chooseFolder());
    else
        detail::missing("chooseFolder");
}

// The coordinator's request to show a proposal's row in edit mode (a notification's edit
// action on a server without inline reply), once the coordinator emits it.
template <class Model, class Receiver>
void onEditRequested(Model& model, Receiver* receiver, void (Receiver::*slot)(const Uuid&))
{
    if constexpr (requires { &Model::editRequested; })
        QObject::connect(&model, &Model::editRequested, receiver, slot);
}

} // namespace lumaro::ui::CoordinatorCalls
