#include "ui/Texts.h"

#include "text/Localization.h"
#include "text/NumberFormats.h"

namespace lumaro::ui {

QString localized(const char* french) { return QString::fromStdString(text::localized(french)); }

QString localizedCount(const char* singular, const char* plural, std::int64_t count)
{
    // gettext's own plural choice follows the catalogue's header, which French has only once a
    // catalogue is installed; the locale's CLDR rules decide here, with or without one.
    QString form = localized(text::takesSingular(count) ? singular : plural);
    return form.replace(QStringLiteral("%lld"), QString::number(count));
}

QString localizedArg(const char* french, const QString& first) { return localized(french).arg(first); }

} // namespace lumaro::ui
