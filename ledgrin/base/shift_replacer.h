// The step the per-shift imports share: each shift a document names is
// replaced once per import. Its old rows are deleted the first time the
// import reaches the shift; later blocks of the same shift, also after
// another shift in between, add to the rows the import wrote before.
//
//   ShiftReplacer replacer;
//   for (auto item = walk.FirstShiftItem(...); item; item = walk.NextShiftItem()) {
//     replacer.Replace(walk.ShiftSequence(), [&](LONG seq) { DeleteShiftRows(db, seq); });
//     ... write the item's rows of walk.ShiftSequence() ...
//   }
#pragma once

#include <set>
#include <utility>

#include "platform/com/types.h"

namespace zov {

class ShiftReplacer {
 public:
  // Calls deleteRows(seq) when this import has not replaced seq yet and
  // gives true; otherwise does nothing and gives false. A deleteRows that
  // throws leaves seq not replaced.
  template <class DeleteRows>
  bool Replace(LONG seq, DeleteRows&& deleteRows) {
    if (replaced_.count(seq) != 0) return false;
    std::forward<DeleteRows>(deleteRows)(seq);
    replaced_.insert(seq);
    return true;
  }

 private:
  std::set<LONG> replaced_;
};

}  // namespace zov
