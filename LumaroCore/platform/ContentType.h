// A content type, named by its MIME type ("application/pdf"). The abstract types that
// shared-mime-info has no single parent for are named "audio/*", "video/*" and
// "text/x-source-code"; "application/octet-stream" is the type every file conforms to.
#pragma once

#include <string>

namespace lumaro {

struct ContentType {
    std::string identifier;

    friend bool operator==(const ContentType&, const ContentType&) = default;
};

} // namespace lumaro
