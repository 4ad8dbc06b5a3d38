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
//
// An import that deletes by site and shift, and may refuse a shift, keys by
// both, and its remove gives false to refuse a shift:
//
//   if (!replacer.ReplaceOrRefuse(site, seq, [&](LONG s, LONG q) { return Remove(s, q); })) ... refused ...
//
// One replacer keys by shift or by site and shift, never both.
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
    if (replaced_.count({0, seq}) != 0) return false;
    std::forward<DeleteRows>(deleteRows)(seq);
    replaced_.insert({0, seq});
    return true;
  }

  // Calls deleteRows(site, seq) when this import has not replaced the
  // site's shift seq yet; its false refuses the shift, which stays not
  // replaced (its next block is asked again). Gives false only for a
  // refusal. A deleteRows that throws leaves the shift not replaced.
  template <class DeleteRows>
  bool ReplaceOrRefuse(LONG site, LONG seq, DeleteRows&& deleteRows) {
    if (replaced_.count({site, seq}) != 0) return true;
    if (!std::forward<DeleteRows>(deleteRows)(site, seq)) return false;
    replaced_.insert({site, seq});
    return true;
  }

 private:
  std::set<std::pair<LONG, LONG>> replaced_;  // site (0 when keyed by shift alone), shift
};

}  // namespace zov
