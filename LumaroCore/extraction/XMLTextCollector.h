// Turns the events of one XML part into paragraph texts (text mode) or into the values of
// one attribute (attribute mode). One collector serves one parse.
#pragma once

#include "platform/XmlEventHandler.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace lumaro::XMLText {

class Collector final : public XmlEventHandler {
public:
    // Text mode: paragraphs named `paragraph`; with a run name, only text inside runs counts.
    // Ends the parse once `paragraphs` are gathered; unless blank ones count, paragraphs
    // without visible text are then neither counted nor kept.
    struct Bound {
        std::size_t paragraphs = 0;
        bool countBlank = false;
    };
    Collector(std::vector<std::string> paragraph, std::optional<std::string> run,
        std::optional<Bound> bound = std::nullopt);
    // Attribute mode: the value of `attribute` on every `element`.
    Collector(std::string element, std::string attribute);

    [[nodiscard]] const std::vector<std::string>& out() const { return out_; }

    void startElement(std::string_view name, const Attributes& attributes) override;
    void endElement(std::string_view name) override;
    void characters(std::string_view text) override;

private:
    [[nodiscard]] bool isParagraph(std::string_view name) const;

    const std::vector<std::string> paragraph_;
    const std::optional<std::string> run_;
    const std::optional<std::string> attribute_;
    const std::optional<Bound> bound_;
    std::vector<std::string> out_;
    std::size_t counted_ = 0;
    int depth_ = 0;
    bool inRun_ = false;
    std::string current_;
};

} // namespace lumaro::XMLText
