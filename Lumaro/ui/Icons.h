// The symbols the windows show, each drawn from the desktop's icon theme under its
// freedesktop name, else from our own SVG in the resources, so a machine without an icon
// theme still shows every one. Symbols are monochrome shapes, tinted by role colour.
#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace lumaro::ui {

enum class Symbol {
    warning, // exclamationmark.triangle.fill
    close, // xmark
    batch, // doc.text.magnifyingglass
    chevron, // chevron.right
    edit, // pencil
    accept, // checkmark
    settings, // gearshape
    quit, // power
    simpleMode, // bolt.slash
    pendingRecord, // clock
    automaticRecord, // wand.and.sparkles
    acceptedRecord, // checkmark.circle
    failedRecord, // exclamationmark.circle
    undoneRecord, // arrow.uturn.backward.circle
    undo, // arrow.uturn.backward
    wellNamed, // text.badge.checkmark
    retry, // arrow.clockwise
    noTitle, // doc.questionmark
    notLocal, // icloud
    folder, // folder
    history, // clock.arrow.circlepath
    screenshot, // camera.viewfinder
    photo, // photo
    document, // doc.richtext
    local, // lock
    watching, // eye
    notWatching, // eye.slash
    remove, // minus.circle
    naming, // textformat
    modelAvailable, // checkmark.seal
};

// The tray item's own three states.
enum class TrayState { idle, pending, paused };

namespace Icons {

[[nodiscard]] QString themeName(Symbol symbol);
[[nodiscard]] QString resourcePath(Symbol symbol);
[[nodiscard]] QIcon icon(Symbol symbol);
// The symbol at size (device-independent pixels) in one colour.
[[nodiscard]] QPixmap tinted(Symbol symbol, const QColor& colour, int size, qreal devicePixelRatio = 1.0);
[[nodiscard]] QIcon tintedIcon(Symbol symbol, const QColor& colour, int size = 16);

[[nodiscard]] QString trayResourcePath(TrayState state);
[[nodiscard]] QIcon trayIcon(TrayState state);
[[nodiscard]] QIcon applicationIcon();

} // namespace Icons

} // namespace lumaro::ui
