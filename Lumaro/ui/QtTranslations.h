// Qt's own texts in the user's language, so the standard dialogs (the folder panel above all)
// read as the rest of the application: the catalogue of the Qt modules the widgets are made
// of, and the few words Qt 6 moved to a context of their own that the installed catalogues may
// not know yet (the "Folder" of the panel's "Type" column), looked up where Qt kept them before.
// A language without a catalogue leaves Qt's English texts; nothing fails.
#pragma once

class QCoreApplication;

namespace lumaro::ui {

// The translator is a child of the application, installed for its whole life.
void installQtTranslations(QCoreApplication& application);

} // namespace lumaro::ui
