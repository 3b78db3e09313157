#pragma once

// One machine-readable line per measured figure, which scripts/bench.sh collects into its summary table:
//   RESULT <name> <figure> <unit> <floor> <ratio> <goal> <met|missed|info>
// Names and goals hold no blanks; floor and ratio are "-" when the figure has no floor of its own.

#include <cmath>
#include <cstdio>
#include <string>

namespace bench {

inline std::string formatNumber(double value) {
    if (std::isnan(value)) {
        return "-";
    }
    char text[64];
    std::snprintf(text, sizeof text, std::fabs(value) >= 100 ? "%.1f" : "%.3g", value);
    return text;
}

inline void printResult(const std::string& name, double figure, const std::string& unit, double floor,
                        const std::string& goal, const char* verdict) {
    const double ratio = std::isnan(floor) || floor == 0 ? NAN : figure / floor;
    char ratioText[32] = "-";
    if (!std::isnan(ratio)) {
        std::snprintf(ratioText, sizeof ratioText, "%.2f", ratio);
    }
    std::printf("RESULT %s %s %s %s %s %s %s\n", name.c_str(), formatNumber(figure).c_str(), unit.c_str(),
                formatNumber(floor).c_str(), ratioText, goal.c_str(), verdict);
    std::fflush(stdout);
}

inline std::string goalText(const char* relation, double limit, const std::string& unit = "") {
    char text[64];
    std::snprintf(text, sizeof text, "%s%g%s", relation, limit, unit.c_str());
    return text;
}

// Goal on the ratio to the floor: figure / floor <= limit (or < limit when strict).
inline bool reportRatio(const std::string& name, double figure, const std::string& unit, double floor, double limit,
                        bool strict = false) {
    const double ratio = figure / floor;
    const bool met = strict ? ratio < limit : ratio <= limit;
    printResult(name, figure, unit, floor, goalText(strict ? "ratio<" : "ratio<=", limit), met ? "met" : "missed");
    return met;
}

// Goal on the figure itself: figure < limit. The floor, when given, is shown for comparison.
inline bool reportBelow(const std::string& name, double figure, const std::string& unit, double limit,
                        double floor = NAN) {
    const bool met = figure < limit;
    printResult(name, figure, unit, floor, goalText("<", limit, unit), met ? "met" : "missed");
    return met;
}

// A figure shown for information, with no goal.
inline void reportInfo(const std::string& name, double figure, const std::string& unit, double floor = NAN) {
    printResult(name, figure, unit, floor, "-", "info");
}

} // namespace bench
