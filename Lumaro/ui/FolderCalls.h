// The coordinator's folder operations that the folders tab calls. They are still arriving in
// the coordinator; each call binds to the operation as soon as it is there, and until then a
// watcher is never reported running, a switch only stores its flag, and a removal only logs
// that the build lacks it.
#pragma once

#include "model/AppModel.h"
#include "store/WatchedFolder.h"

#include <QtGlobal>

namespace lumaro::ui::FolderCalls {

template <class Model = AppModel>
[[nodiscard]] constexpr bool hasFolderOperations()
{
    return requires(Model& model, WatchedFolder& folder) {
        model.isWatching(folder);
        model.setFolder(folder, true);
        model.removeFolder(folder);
    };
}

template <class Model = AppModel>
[[nodiscard]] bool isWatching(Model& model, WatchedFolder& folder)
{
    if constexpr (requires { model.isWatching(folder); })
        return model.isWatching(folder);
    else if constexpr (requires { model.isWatching(folder.id()); })
        return model.isWatching(folder.id());
    else
        return false;
}

template <class Model = AppModel>
void setFolder(Model& model, WatchedFolder& folder, bool enabled)
{
    if constexpr (requires { model.setFolder(folder, enabled); }) {
        static_cast<void>(model.setFolder(folder, enabled));
    } else {
        folder.setEnabled(enabled);
        model.save();
    }
}

template <class Model = AppModel>
void removeFolder(Model& model, WatchedFolder& folder)
{
    if constexpr (requires { model.removeFolder(folder); })
        static_cast<void>(model.removeFolder(folder));
    else
        qWarning("lumaro: the coordinator has no removeFolder yet");
}

} // namespace lumaro::ui::FolderCalls
