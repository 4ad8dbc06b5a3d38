// The linked-item expansion: one sold or purchased master item turned into
// the lines of its components, recursively (at most ten levels below the
// first), with quantities, costs and list prices, and the master's extended
// amount spread over the component lines. Used by the sale posting (item
// lines) and the paid-outs (purchase lines, with an amount of 0).
//
//   LinkedItemExpander expander(inventory, links);   // both opened on the station
//   std::vector<LinkedItemLine> lines;
//   std::string message;
//   long n = expander.Expand("GIFTBOX", 1, 3, 29.97, 5, 0, &lines, &message);
//   if (n < 0) return SetComErrorInfoText(source, message, kErrLinkedItemExpander);
//
// Line ids number each line before its components, while in the list the
// components come before the line they make up, at every depth. The
// expander moves the current rows of both objects; given a LinkedItemReader
// it reads the links and items in SQL instead and moves neither (for an
// owner whose objects no client holds).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ledgrin/base/kept_statements.h"
#include "masterdata_idl.h"

namespace zov {

namespace dao {
class Database;
}

// One line of an expansion.
struct LinkedItemLine {
  LONG lineId = 0;
  std::string type = "I";
  std::string code = "N";
  std::string invId;
  std::string description;
  SHORT packSize = 0;
  double cost = 0;          // the item's ave_cost
  double qty = 0;           // link quantity x the parent's quantity
  double list = 0;          // unit list price
  double discount = 0;
  double extendedList = 0;  // list amount of the line
  double extendedCost = 0;  // RoundTo(qty x cost, 2)
  SHORT department = 0;
  SHORT subdepartment = 0;
  LONG parentLineId = 0;
  std::string itemSizeDescriptionTypeId;
  double itemSizeDescriptionAmount = 0;  // the link's amount x the parent's quantity
  bool expanded = false;                 // the line was itself expanded into components
  std::string invType;
};

// The links of a master and the values of their items read by statements
// kept prepared on the station's connection, with the same matches, order
// and values as the objects' finds give. Its owner keeps it across
// expansions and releases it before the station's database closes.
class LinkedItemReader {
 public:
  LinkedItemReader() = default;
  ~LinkedItemReader() { Release(); }
  LinkedItemReader(const LinkedItemReader&) = delete;
  LinkedItemReader& operator=(const LinkedItemReader&) = delete;

  // This reader on db's connection (another connection drops the statements
  // of the one before), or null when db is null or closed.
  LinkedItemReader* On(dao::Database* db);
  // Finalizes the statements.
  void Release();

  // One link of a master (a qty that holds no number reads as NaN), with
  // the values of its linked item.
  struct Link {
    std::string linkedId;
    SHORT linkedPack = 0;
    double qty = 0;
    std::string sizeTypeId;
    double sizeAmount = 0;
  };
  // The numbers as read; one that holds no number reads as NaN, for the
  // expander to refuse.
  struct Item {
    double aveCost = 0;
    double unitList = 0;
    double department = 0;
    double subdepartment = 0;
    std::string description;
    std::string invType;
  };
  // The master's links in the links object's order into *links; false when
  // the statement cannot be prepared or run.
  bool Links(std::string_view masterId, SHORT packSize, std::vector<Link>* links);
  // The item of that key into *item; false when there is none (or it cannot
  // be read).
  bool FindItem(std::string_view id, SHORT packSize, Item* item);

 private:
  KeptStatements kept_;
  bool failed_ = false;  // a statement could not be prepared: the objects serve
};

// The failure text of an item line (a sale's item, a kit's component)
// whose column holds no number the line can take: "The item's department is
// not a number.".
std::string ItemColumnNotANumber(std::string_view column);
// A department or subdepartment as read: true when it is a whole number
// within a short, which the line's short column keeps as it is.
bool IsShortNumber(double value);

class LinkedItemExpander {
 public:
  // Borrows both objects; the caller keeps them open while expanding. With
  // a reader the links and items are read through it.
  LinkedItemExpander(IZovInventory* inventory, IZovInventoryLinks* links, LinkedItemReader* reader = nullptr);

  // The lines of the master's components into *lines (emptied first), the
  // amount spread over them, and their number: 0 when the master has no
  // links; -1 with *message when a linked item is missing ("Linked inventory
  // item X under item Y doesn't exist") or the links go deeper than ten
  // levels ("Exceeded linked item depth of 10.", also for a cycle).
  //
  // A component whose cost, list or qty is no finite number fails with the
  // line writer's text ("Cost is not a number."), one whose department or
  // subdepartment is no whole number within a short with the item lines'
  // ("The item's department is not a number."), and a share that is no
  // amount of money with "The line's amount is not an amount of money.".
  //
  // The amount is spread by the weights cost x qty, each share rounded to
  // cents and the list price becoming share / qty; when every cost is 0 the
  // list amounts (qty x list) weigh instead, so that no line goes negative;
  // the last line not itself expanded takes the rounding remainder.
  long Expand(std::string_view masterId, SHORT packSize, double qty, double amount, LONG lineId, long depth,
              std::vector<LinkedItemLine>* lines, std::string* message);

  // The direct components of one parent appended to *lines; their number,
  // or -1 with *message.
  long ExpandItem(std::string_view parentId, SHORT packSize, double qty, LONG lineId,
                  std::vector<LinkedItemLine>* lines, std::string* message);
  // Expands every line of one level in place (components inserted before
  // the line they make up); the number of lines added, or -1.
  long ExpandLevel(std::vector<LinkedItemLine>* level, long depth, std::string* message);

  // The deepest level of components that may itself be expanded.
  static constexpr long kMaxDepth = 10;

 private:
  IZovInventory* inventory_;
  IZovInventoryLinks* links_;
  LinkedItemReader* reader_;
};

}  // namespace zov
