// The figures of a run: one line per operation as soon as it is measured, and at the end the
// two sizes side by side with the goals: no stall over 50 ms; the analysis with the batch
// window open within 10% of the analysis with it closed; the batch window under 2 KiB of
// memory per item; every per-operation figure the same at both sizes.
#pragma once

#include "responsiveness/Measurement.h"

#include <vector>

namespace lumaro::bench {

class Report {
public:
    // Operation names the goals read their figures from.
    static constexpr const char* analysisClosed = "analysis, batch window closed";
    static constexpr const char* analysisOpen = "analysis, batch window open";
    static constexpr const char* reopening = "reopening the batch window";

    void add(Measurement measurement);
    void printSummary() const;
    // Every operation did its work (in time or not).
    [[nodiscard]] bool allWorked() const;

private:
    [[nodiscard]] const Measurement* find(const std::string& operation, int count) const;
    [[nodiscard]] std::vector<int> counts() const;
    void printTable() const;
    void printGoals() const;

    std::vector<Measurement> measurements_;
};

} // namespace lumaro::bench
