// The database layer's exception: a failure carrying a Jet error number and
// the engine's text. COM methods turn it into error info with the SCODE
// 0x800A0000 | number.
#pragma once

#include <stdexcept>
#include <string>

#include "platform/com/types.h"

namespace zov::dao {

// Jet error numbers the layer raises.
enum JetError : LONG {
  kJetSyntaxError = 3075,          // syntax error in query expression / criteria
  kJetSqlSyntax = 3000,            // reserved error: SQL the translator cannot read
  kJetUndefinedFunction = 3085,    // undefined function in expression
  kJetCannotOpen = 3024,           // could not find file
  kJetNotADatabase = 3343,         // unrecognized database format
  kJetCannotOpenExclusive = 3045,  // could not use file; already in use
  kJetNoCurrentRecord = 3021,
  kJetDuplicateKey = 3022,
  kJetUpdateWithoutEdit = 3020,
  kJetFieldTooSmall = 3163,
  kJetItemNotFound = 3265,
  kJetTableNotFound = 3078,
  kJetRequiredNull = 3314,
  kJetNotUpdatable = 3027,
  kJetTypeMismatch = 3464,
  kJetOperationNotSupported = 3251,
  kJetNoIndex = 3015,
  kJetLocked = 3218,
  kJetGeneral = 3146,
};

class DaoException : public std::runtime_error {
 public:
  DaoException(LONG jetError, const std::string& text) : std::runtime_error(text), jetError_(jetError) {}
  LONG jetError() const { return jetError_; }
  SCODE scode() const { return static_cast<SCODE>(0x800A0000u | static_cast<uint32_t>(jetError_ & 0xFFFF)); }

 private:
  LONG jetError_;
};

}  // namespace zov::dao
