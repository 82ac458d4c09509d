#include "ui/Texts.h"

#include "text/Localization.h"
#include "text/NumberFormats.h"

#include <string_view>
#include <vector>

namespace lumaro::ui {

QString localized(const char* french) { return QString::fromStdString(text::localized(french)); }

QString localizedCount(const char* singular, const char* plural, std::int64_t count)
{
    // gettext's own plural choice follows the catalogue's header, which French has only once a
    // catalogue is installed; the locale's CLDR rules decide here, with or without one.
    return localizedArg(text::takesSingular(count) ? singular : plural, QString::number(count));
}

QString localizedArgs(const char* french, std::initializer_list<QString> values)
{
    std::vector<std::string> texts;
    texts.reserve(values.size());
    for (const QString& value : values)
        texts.push_back(value.toStdString());
    const std::vector<std::string_view> views(texts.begin(), texts.end());
    return QString::fromStdString(text::substitute(text::localized(french), views));
}

} // namespace lumaro::ui
