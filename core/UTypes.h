#pragma once
// Basic value types shared by every layer.

#include <string>
#include <vector>

// A date-time as days since 1899-12-30 00:00; the fraction is the time of day.
using TDateTime = double;

using TStringList = std::vector<std::string>;
