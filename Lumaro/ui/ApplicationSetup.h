// The application object's settings for a tray utility: its names (organisation and
// application "lumaro", desktop file "lumaro"), its icon, Qt's own French texts for the
// standard dialogs, and no quitting when the last window closes.
#pragma once

class QApplication;

namespace lumaro::ui {

void configureApplication(QApplication& application);

} // namespace lumaro::ui
