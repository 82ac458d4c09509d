/*
 * Collects strings from XML parser events in one of two modes, fixed by the constructor. In
 * attribute mode each matching element yields its attribute's value and text is ignored. In
 * paragraph mode text builds up between the start and end of an outermost paragraph, which is then
 * kept or dropped, and an optional bound ends the parse early.
 */
#include "extraction/XMLTextCollector.h"

#include "text/Unicode.h"

#include <algorithm>
#include <array>

namespace lumaro::XMLText {

Collector::Collector(std::vector<std::string> paragraph, std::optional<std::string> run,
    std::optional<Bound> bound)
    : paragraph_(std::move(paragraph)), run_(std::move(run)), bound_(bound)
{
}

Collector::Collector(std::string element, std::string attribute)
    : paragraph_ { std::move(element) }, attribute_(std::move(attribute))
{
}

bool Collector::isParagraph(std::string_view name) const
{
    return std::find(paragraph_.begin(), paragraph_.end(), name) != paragraph_.end();
}

void Collector::startElement(std::string_view name, const Attributes& attributes)
{
    if (attribute_) {
        if (isParagraph(name)) {
            if (const auto value = attributes.value(*attribute_))
                out_.emplace_back(*value);
        }
        return;
    }
    static constexpr std::array<std::string_view, 6> spaces { "a:br", "w:br", "text:line-break", "w:tab", "text:tab",
        "text:s" };
    // Only the outermost paragraph clears and emits the buffer; text of nested ones joins it.
    if (isParagraph(name)) {
        if (depth_ == 0)
            current_.clear();
        ++depth_;
    } else if (run_ && name == *run_ && depth_ >= 1) {
        inRun_ = true;
    } else if (depth_ >= 1 && std::find(spaces.begin(), spaces.end(), name) != spaces.end()) {
        // Breaks and tabs carry no characters, so without this space the words around them would
        // merge.
        current_ += ' ';
    }
}

void Collector::endElement(std::string_view name)
{
    if (attribute_)
        return;
    if (isParagraph(name) && depth_ >= 1) {
        if (--depth_ == 0) {
            // With a bound that ignores blanks, a blank paragraph is neither kept nor counted
            // towards it.
            const bool counts = !bound_ || bound_->countBlank || !text::trimmedWithNewlines(current_).empty();
            if (counts) {
                out_.push_back(std::move(current_));
                ++counted_;
            }
            // Needed on both paths: a moved-from string has no specified content, and a dropped
            // one still holds its blanks.
            current_.clear();
            if (bound_ && counted_ >= bound_->paragraphs)
                stopParsing();
        }
    } else if (run_ && name == *run_) {
        inRun_ = false;
    }
}

void Collector::characters(std::string_view text)
{
    if (!attribute_ && depth_ >= 1 && (!run_ || inRun_))
        current_.append(text);
}

} // namespace lumaro::XMLText
