// A history as an earlier run would have left it: N done records a second apart, a year ago,
// saved in one go, their names numbered ("scan00042.pdf" became "Facture 00042.pdf"). The
// benchmarks that measure the cost of the history's size start from it.
#pragma once

#include "store/MainContext.h"
#include "store/RenameRecord.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace lumaro::bench {

[[nodiscard]] inline std::string numbered(const char* pattern, int number)
{
    char text[64];
    std::snprintf(text, sizeof text, pattern, number);
    return text;
}

inline void seedHistory(MainContext& context, const std::filesystem::path& folder, int count)
{
    const auto start = std::chrono::system_clock::now() - std::chrono::hours(24 * 365);
    for (int i = 0; i < count; ++i) {
        RenameRecord::Fields fields;
        fields.id = Uuid::random();
        fields.date = start + std::chrono::seconds(i);
        fields.folderPath = folder.string();
        fields.originalName = numbered("scan%05d.pdf", i);
        fields.newName = numbered("Facture %05d.pdf", i);
        fields.device = 2049;
        fields.inode = 100000 + i;
        fields.statusRaw = "done";
        fields.confidence = 0.8;
        context.insert(std::make_shared<RenameRecord>(fields));
    }
    context.save();
}

} // namespace lumaro::bench
