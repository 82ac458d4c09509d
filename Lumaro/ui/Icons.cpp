/*
 * Maps each symbol to an icon theme name and an SVG in the resources, and turns it into an icon or
 * a pixmap of a single colour. Symbol lookups go through one table, which also makes sure the
 * resources are registered before a path is used. Tinting takes the shape from whichever source
 * supplied it, replaces its colours and keeps the result in Qt's shared pixmap cache. The tray and
 * application icons bypass the table and load their own SVG files, colours untouched.
 */
#include "ui/Icons.h"

#include <QPainter>
#include <QPixmapCache>

#include <array>

// The resources sit in a static library, where nothing would pull them in otherwise.
static void registerResources() { Q_INIT_RESOURCE(resources); }

namespace lumaro::ui::Icons {

namespace {

struct Entry {
    Symbol symbol;
    const char* theme;
    const char* file;
};

// Rows are found by their symbol, so their order need not follow the enum. Only the first place
// matters: its row stands in for a symbol that has none.
constexpr std::array table {
    Entry { Symbol::warning, "dialog-warning", "warning" },
    Entry { Symbol::close, "window-close", "close" },
    Entry { Symbol::batch, "edit-find", "batch" },
    Entry { Symbol::chevron, "go-next", "chevron" },
    Entry { Symbol::edit, "document-edit", "edit" },
    Entry { Symbol::accept, "object-select", "accept" },
    Entry { Symbol::settings, "preferences-system", "settings" },
    Entry { Symbol::quit, "application-exit", "quit" },
    Entry { Symbol::simpleMode, "network-offline", "simple-mode" },
    Entry { Symbol::pendingRecord, "appointment-soon", "clock" },
    Entry { Symbol::automaticRecord, "tools-wizard", "wand" },
    Entry { Symbol::acceptedRecord, "emblem-ok", "check-circle" },
    Entry { Symbol::failedRecord, "emblem-important", "error-circle" },
    Entry { Symbol::undoneRecord, "edit-undo", "undo-circle" },
    Entry { Symbol::undo, "edit-undo", "undo" },
    Entry { Symbol::wellNamed, "format-justify-left", "well-named" },
    Entry { Symbol::retry, "view-refresh", "retry" },
    Entry { Symbol::noTitle, "dialog-question", "no-title" },
    Entry { Symbol::notLocal, "weather-overcast", "not-local" },
    Entry { Symbol::folder, "folder", "folder" },
    Entry { Symbol::history, "document-open-recent", "history" },
    Entry { Symbol::screenshot, "camera-photo", "camera" },
    Entry { Symbol::photo, "image-x-generic", "photo" },
    Entry { Symbol::document, "x-office-document", "document" },
    Entry { Symbol::local, "changes-prevent", "lock" },
    Entry { Symbol::watching, "view-visible", "eye" },
    Entry { Symbol::notWatching, "view-hidden", "eye-slash" },
    Entry { Symbol::remove, "list-remove", "minus-circle" },
    Entry { Symbol::naming, "format-text-bold", "textformat" },
    Entry { Symbol::modelAvailable, "security-high", "seal" },
};

// Registers on the first call only, because a function's static is initialised once; the comma
// expression merely gives that initialisation a value.
void ensureResources()
{
    static const bool registered = (registerResources(), true);
    static_cast<void>(registered);
}

// The reference points into the constant table, so it stays valid for the whole run.
const Entry& entry(Symbol symbol)
{
    ensureResources();
    for (const auto& candidate : table)
        if (candidate.symbol == symbol)
            return candidate;
    return table.front();
}

} // namespace

QString themeName(Symbol symbol) { return QString::fromLatin1(entry(symbol).theme); }

QString resourcePath(Symbol symbol)
{
    return QStringLiteral(":/lumaro/icons/%1.svg").arg(QString::fromLatin1(entry(symbol).file));
}

QIcon icon(Symbol symbol) { return QIcon::fromTheme(themeName(symbol), QIcon(resourcePath(symbol))); }

// The key holds everything the drawing varies by: the first symbol in opaque black at size 16 and
// density 2 gives "lumaro-symbol-0-ff000000-16-2". The colour is padded to eight digits and
// includes alpha, so two opacities of one colour stay apart.
QPixmap tinted(Symbol symbol, const QColor& colour, int size, qreal devicePixelRatio)
{
    // Rendering an SVG costs far more than drawing a pixmap, and the rows of a list ask for the
    // same few symbols at every repaint: each is rendered once per size, colour and density.
    const QString key = QStringLiteral("lumaro-symbol-%1-%2-%3-%4")
                            .arg(static_cast<int>(symbol))
                            .arg(colour.rgba(), 8, 16, QLatin1Char('0'))
                            .arg(size)
                            .arg(devicePixelRatio);
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    pixmap = icon(symbol).pixmap(QSize(size, size), devicePixelRatio);
    // The shape keeps its alpha and takes the role's colour, as a symbol would.
    QPainter painter(&pixmap);
    // SourceIn multiplies the fill by the alpha already there: transparent pixels stay transparent
    // and soft edges stay soft. The rectangle counts device pixels while the painter counts
    // logical ones, so at density 2 the fill reaches past the pixmap and is clipped.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), colour);
    // Painting ends before the pixmap is shared with the cache and the caller.
    painter.end();
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

// Holds two renderings, 16 and 32 pixels wide for size 16, so that a high-density screen need not
// enlarge the small one.
QIcon tintedIcon(Symbol symbol, const QColor& colour, int size)
{
    QIcon out;
    out.addPixmap(tinted(symbol, colour, size, 1.0));
    out.addPixmap(tinted(symbol, colour, size, 2.0));
    return out;
}

QString trayResourcePath(TrayState state)
{
    // These paths don't pass through the table lookup, so the registration is asked for here.
    ensureResources();
    switch (state) {
    case TrayState::paused:
        return QStringLiteral(":/lumaro/icons/tray-paused.svg");
    case TrayState::pending:
        return QStringLiteral(":/lumaro/icons/tray-pending.svg");
    case TrayState::idle:
        break;
    }
    return QStringLiteral(":/lumaro/icons/tray-idle.svg");
}

QIcon trayIcon(TrayState state) { return QIcon(trayResourcePath(state)); }

QIcon applicationIcon()
{
    return QIcon(QStringLiteral(":/lumaro/icons/lumaro.svg"));
}

} // namespace lumaro::ui::Icons
