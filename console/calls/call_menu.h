#pragma once
#include <cstddef>

namespace sn::console {

struct Session;
class CallList;

// The call list's context menu as it opens: which items show and which are enabled.
struct CallMenuState {
  bool callItemsShown = true;   // every item but the export; hidden in report mode
  bool playBuiltIn = false;     // "Прослушать", built-in player
  bool playAssociated = false;  // "Прослушать", associated program
  bool playWith = false;        // "Прослушать с помощью…"
  bool find = false;            // "Найти…"
  bool remove = false;          // "Удалить"
  bool save = false;            // "Сохранить как…"
  bool keep = false;            // "Запретить автоудаление"
  bool keepChecked = false;
  bool exportSheet = false;  // "Экспорт в Excel…"
  bool operator==(const CallMenuState&) const = default;
};

struct CallMenuInput {
  bool reportMode = false;
  size_t selectedCount = 0;
  bool currentKeep = false;      // the keep flag of the one selected row
  size_t rowCount = 0;           // data rows
  bool firstLineFilled = false;  // line cell of the first row not blank
  bool mayDelete = false;        // the right or the administrator
  bool mayChangeSettings = false;
};

CallMenuState CallMenuRules(const CallMenuInput& in);

// The input from the list and the session.
CallMenuInput CallMenuInputOf(const CallList& list, const Session& session);

}  // namespace sn::console
