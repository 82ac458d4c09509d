// The windows' fixed texts, looked up with the French text as key through the same
// localisation table as the core's texts, so one mechanism serves the whole application.
#pragma once

#include <QString>

#include <cstdint>
#include <string>

namespace lumaro::ui {

// The localised form of a fixed French text.
[[nodiscard]] QString localized(const char* french);
// One of two localised forms chosen by the locale's plural rules for count, with "%lld"
// replaced by the count: localizedCount("… %lld proposition", "… %lld propositions", 3).
[[nodiscard]] QString localizedCount(const char* singular, const char* plural, std::int64_t count);
// The localised form with "%1" replaced by the argument, shown verbatim.
[[nodiscard]] QString localizedArg(const char* french, const QString& first);

[[nodiscard]] inline QString verbatim(const std::string& text) { return QString::fromStdString(text); }

} // namespace lumaro::ui
