#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace sn {

// Days counted on the proleptic Gregorian calendar (1970-01-01 is day 0), so that the whole
// days between two dates are a plain difference, whatever the time zone.
int64_t DayNumber(int year, int month, int day);

// The day of a store folder named "yyyymmdd"; nullopt when the name is not a real date.
std::optional<int64_t> DayNumberOfFolderName(std::string_view yyyymmdd);

}  // namespace sn
