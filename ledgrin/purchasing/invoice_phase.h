// The life cycle that the paid-out writer and the payments object share:
//
//   CLOSED --open--> OPEN --an invoice begins--> INVOICE
//                     ^                              |
//                     +----- the invoice ends -------+
//   and CLOSED again from any state.
#pragma once

namespace zov {

enum class InvoicePhase { kClosed, kOpen, kInvoice };

// Whether from -> to is one of the arrows above.
constexpr bool IsInvoicePhaseArrow(InvoicePhase from, InvoicePhase to) {
  return to == InvoicePhase::kClosed || (from == InvoicePhase::kClosed && to == InvoicePhase::kOpen) ||
         (from == InvoicePhase::kOpen && to == InvoicePhase::kInvoice) ||
         (from == InvoicePhase::kInvoice && to == InvoicePhase::kOpen);
}

}  // namespace zov
