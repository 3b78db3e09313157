#pragma once

#include <map>
#include <string>

namespace parlavox_test {

// Compares two JSON texts as parsed values: same kinds, same members in the same order, same array lengths,
// equal strings, integers, booleans and doubles (0.69999999999999996 equals 0.7). An expected string equal
// to a key of `slots` stands for that slot's value (for long generated texts). Returns "" when they match,
// else where and how they differ.
std::string jsonDifference(const std::string& expected, const std::string& actual,
                           const std::map<std::string, std::string>& slots = {});

// The text as a JSON string literal, quotes included.
std::string jsonQuoted(const std::string& text);

} // namespace parlavox_test
