// The criteria text of a category manager's departments, apart from the
// object so that it can be tested on its own.
#include <string>

#include "ledgrin/station/category_manager.h"

namespace zov {

std::string DeptAccessCriteria(const std::set<SHORT>& departments, bool where, bool quotes, std::string_view andOr,
                               std::string_view fieldName) {
  std::string text;
  bool first = true;
  for (SHORT department : departments) {
    if (first) {
      if (where) {
        text += "WHERE ( ";
      } else {
        text += andOr;
        text += "( ";
      }
      first = false;
    } else {
      text += " OR ";
    }
    text += fieldName;
    text += " = ";
    const std::string number = std::to_string(department);
    text += quotes ? "'" + number + "'" : number;
  }
  if (!first) text += " )";
  return text;
}

}  // namespace zov
