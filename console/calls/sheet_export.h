#pragma once
#include <string>

#include "console/calls/call_list.h"
#include "console/calls/xlsx_sheet.h"
#include "console/session/session.h"

namespace sn::console {

// What the export writes of the call grid: a call list as its first seven columns (the
// comment stays out) under fixed headers, a report as its seven columns under the report's
// headers; every row the grid holds.
SheetContent SheetOf(const CallList& list, const Session& session);

// The file the export writes for a name chosen in the save dialog: ".xlsx" appended unless
// the name ends in exactly that.
std::string SheetFileName(const std::string& chosen);

}  // namespace sn::console
