// The one error text of the menu window: the most recent failure of any operation, in French,
// until the user clears it. A newer failure replaces an older one.
#pragma once

#include "model/ObservedValue.h"

#include <optional>
#include <string>

namespace lumaro {

class LastError : public ObservedValue<std::optional<std::string>> {
public:
    void report(std::string text) { set(std::move(text)); }
    void clear() { set(std::nullopt); }
};

} // namespace lumaro
