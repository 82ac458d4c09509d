// Content types from file names, over shared-mime-info, plus our own table for the type
// identifiers the readers name and the extensions that shared-mime-info does not know.
// Content is never sniffed, so a file's type depends only on its name and every caller
// (eligibility, routing, readers) gets the same answer. Lookups never fail: an unknown
// name or identifier gives no type. Safe to call from any thread; conformance answers are
// kept once found, so threads do not queue on the MIME database's lock for them.
#pragma once

#include "platform/ContentType.h"

#include <filesystem>
#include <optional>
#include <string_view>

namespace lumaro::ContentTypes {

// The type of a file from its name (extension, or a whole-name pattern such as "Makefile").
[[nodiscard]] std::optional<ContentType> forFileName(const std::filesystem::path& file);
// The type of a filename extension (without the dot), as a kind of data.
[[nodiscard]] std::optional<ContentType> forExtension(std::string_view extension);
// The type a uniform type identifier names ("public.png", "org.idpf.epub-container").
[[nodiscard]] std::optional<ContentType> withIdentifier(std::string_view identifier);
// Whether `type` is `target` or one of its descendants in the MIME hierarchy; audio and
// movies conform by their MIME prefix, and everything conforms to application/octet-stream.
[[nodiscard]] bool conforms(const ContentType& type, const ContentType& target);

// The abstract types.
[[nodiscard]] const ContentType& data();
[[nodiscard]] const ContentType& audio();
[[nodiscard]] const ContentType& movie();
[[nodiscard]] const ContentType& sourceCode();

} // namespace lumaro::ContentTypes
