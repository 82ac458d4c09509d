// Turns the events of a spreadsheet's first worksheet into one line per row that has a
// value, stopping once it has maxRows lines.
#pragma once

#include "platform/XmlEventHandler.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace lumaro::XMLText {

class SheetCollector final : public XmlEventHandler {
public:
    SheetCollector(std::vector<std::string> shared, std::size_t maxRows);

    [[nodiscard]] const std::vector<std::string>& out() const { return out_; }

    void startElement(std::string_view name, const Attributes& attributes) override;
    void endElement(std::string_view name) override;
    void characters(std::string_view text) override;

private:
    [[nodiscard]] std::string cellValue() const;

    const std::vector<std::string> shared_;
    const std::size_t maxRows_;
    std::vector<std::string> out_;
    std::vector<std::string> row_;
    std::optional<std::string> cellType_;
    std::string text_;
    bool capture_ = false;
};

} // namespace lumaro::XMLText
