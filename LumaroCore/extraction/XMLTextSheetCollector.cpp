/*
 * Parser events drive a small state machine: a cell start records the type and empties the text,
 * characters are kept only inside v or t, a cell end turns the text into a value, and a row end
 * joins the row's values into one line. The shared strings must be complete before parsing,
 * because cells refer to them by index.
 */
#include "extraction/XMLTextSheetCollector.h"

#include <charconv>
#include <cstdint>

namespace lumaro::XMLText {

SheetCollector::SheetCollector(std::vector<std::string> shared, std::size_t maxRows)
    : shared_(std::move(shared)), maxRows_(maxRows)
{
}

void SheetCollector::startElement(std::string_view name, const Attributes& attributes)
{
    if (name == "row") {
        row_.clear();
    } else if (name == "c") {
        const auto type = attributes.value("t");
        cellType_ = type ? std::optional<std::string>(*type) : std::nullopt;
        text_.clear();
    } else if (name == "v" || name == "t") {
        capture_ = true;
    }
}

std::string SheetCollector::cellValue() const
{
    // For type "s" the text is an index: "2" gives the third shared string. An unreadable or
    // out-of-range index gives an empty value, which endElement drops.
    if (cellType_ != "s")
        return text_;
    // The whole text as a signed decimal: no spaces, an optional sign.
    std::string_view digits = text_;
    // from_chars accepts a minus sign but not a plus.
    if (!digits.empty() && digits.front() == '+')
        digits.remove_prefix(1);
    std::int64_t index = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
        return {};
    if (index < 0 || static_cast<std::uint64_t>(index) >= shared_.size())
        return {};
    return shared_[static_cast<std::size_t>(index)];
}

void SheetCollector::endElement(std::string_view name)
{
    if (name == "v" || name == "t") {
        capture_ = false;
    } else if (name == "c") {
        std::string value = cellValue();
        if (!value.empty())
            row_.push_back(std::move(value));
    } else if (name == "row") {
        // Rows without values give no line, so they do not count towards maxRows_.
        if (!row_.empty()) {
            std::string line;
            for (std::size_t i = 0; i < row_.size(); ++i)
                line += (i == 0 ? "" : " ") + row_[i];
            out_.push_back(std::move(line));
        }
        if (out_.size() >= maxRows_)
            stopParsing();
    }
}

void SheetCollector::characters(std::string_view text)
{
    if (capture_)
        text_.append(text);
}

} // namespace lumaro::XMLText
