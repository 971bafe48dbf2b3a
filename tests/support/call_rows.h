#pragma once
#include <string>
#include <vector>

#include "common/recording/calls_schema.h"

namespace sn::test {

// Every row of "calls" in the database at `path`, in insertion order.
std::vector<CallRow> AllCallRows(const std::string& path);

}  // namespace sn::test
