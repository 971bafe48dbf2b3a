#include "console/calls/call_menu.h"

#include "console/calls/call_list.h"
#include "console/session/session.h"

namespace sn::console {

CallMenuState CallMenuRules(const CallMenuInput& in) {
  CallMenuState m;
  m.exportSheet = in.firstLineFilled;
  if (in.reportMode) {
    m.callItemsShown = false;
    return m;
  }
  if (in.selectedCount == 1) {
    m.playBuiltIn = m.playAssociated = m.playWith = m.save = true;
    m.remove = in.mayDelete;
    m.keep = in.mayChangeSettings;
    m.keepChecked = in.currentKeep;
  } else {
    m.save = in.selectedCount >= 2;
    m.remove = in.selectedCount >= 2 && in.mayDelete;
  }
  m.find = in.rowCount >= 2;
  return m;
}

CallMenuInput CallMenuInputOf(const CallList& list, const Session& session) {
  CallMenuInput in;
  in.reportMode = list.reportMode;
  in.selectedCount = list.selection().size();
  if (in.selectedCount == 1) in.currentKeep = list.row(list.selection().front()).keep;
  in.rowCount = list.size();
  if (!list.rows().empty())
    in.firstLineFilled =
        list.row(0).cells[kColLine].find_first_not_of(" \t\r\n") != std::string::npos;
  in.mayDelete = session.MayDeleteRecords();
  in.mayChangeSettings = session.MayChangeSettings();
  return in;
}

}  // namespace sn::console
