// Receives the events of an XML part as XmlEventParser reads it. Element names arrive as
// written, prefix included ("w:p", "text:h"), since namespace processing is off. Character
// data may arrive in several pieces; CDATA sections are not reported.
#pragma once

#include <optional>
#include <string_view>

namespace lumaro {

class XmlEventHandler {
public:
    // The attributes of one start tag, valid only during the call.
    class Attributes {
    public:
        explicit Attributes(const char** pairs) : pairs_(pairs) { }
        [[nodiscard]] std::optional<std::string_view> value(std::string_view name) const
        {
            for (const char** p = pairs_; p && *p; p += 2) {
                if (name == p[0])
                    return std::string_view(p[1]);
            }
            return std::nullopt;
        }

    private:
        const char** pairs_;
    };

    virtual ~XmlEventHandler() = default;
    virtual void startElement(std::string_view name, const Attributes& attributes) = 0;
    virtual void endElement(std::string_view name) = 0;
    virtual void characters(std::string_view text) = 0;

    // Set by a handler that has what it wants; the parser stops after the current event.
    [[nodiscard]] bool stopRequested() const { return stopRequested_; }

protected:
    void stopParsing() { stopRequested_ = true; }

private:
    bool stopRequested_ = false;
};

} // namespace lumaro
