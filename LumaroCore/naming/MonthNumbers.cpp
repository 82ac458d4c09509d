/*
 * Gives the number, 1 to 12, of a French or English month name. The keys are lower case and
 * unaccented, so a word must be brought to that form before the lookup: "fevrier" gives 2,
 * "février" finds nothing.
 */
#include "naming/ConfidenceScorer.h"

namespace lumaro {

const std::map<std::string, std::int64_t, std::less<>>& ConfidenceScorer::monthNumbers()
{
    static const std::map<std::string, std::int64_t, std::less<>> table {
        { "janvier", 1 }, { "fevrier", 2 }, { "mars", 3 }, { "avril", 4 }, { "mai", 5 }, { "juin", 6 },
        { "juillet", 7 }, { "aout", 8 }, { "septembre", 9 }, { "octobre", 10 }, { "novembre", 11 },
        { "decembre", 12 },
        { "january", 1 }, { "february", 2 }, { "march", 3 }, { "april", 4 }, { "may", 5 }, { "june", 6 },
        { "july", 7 }, { "august", 8 }, { "september", 9 }, { "october", 10 }, { "november", 11 },
        { "december", 12 },
    };
    return table;
}

} // namespace lumaro
