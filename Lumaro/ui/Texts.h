// The windows' fixed texts, looked up with the French text as key through the same
// localisation table as the core's texts, so one mechanism serves the whole application.
// Values go in where the text says "%1" to "%9", after the lookup and in one pass, as the
// core's texts take theirs (text/Localization).
#pragma once

#include <QString>

#include <cstdint>
#include <initializer_list>
#include <string>

namespace lumaro::ui {

// The localised form of a fixed French text.
[[nodiscard]] QString localized(const char* french);
// One of two localised forms chosen by the locale's plural rules for count, with "%1"
// replaced by the count: localizedCount("… %1 proposition", "… %1 propositions", 3).
[[nodiscard]] QString localizedCount(const char* singular, const char* plural, std::int64_t count);
// The localised form with "%1", "%2"… replaced by the values, each shown verbatim.
[[nodiscard]] QString localizedArgs(const char* french, std::initializer_list<QString> values);
template <class... Values> [[nodiscard]] QString localizedArg(const char* french, const Values&... values)
{
    return localizedArgs(french, { QString(values)... });
}

[[nodiscard]] inline QString verbatim(const std::string& text) { return QString::fromStdString(text); }

} // namespace lumaro::ui
