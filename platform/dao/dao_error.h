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
  kJetInvalidArgument = 3001,
  kJetNoCurrentIndex = 3019,        // Seek without a current index
  kJetNoTransaction = 3034,         // commit or rollback without BeginTrans
  kJetDiskError = 3043,
  kJetCannotOpenCorrupt = 3049,     // damaged file
  kJetFileNoPermission = 3051,      // the file cannot be read or opened
  kJetTooFewParameters = 3061,      // a name in the SQL that is no column
  kJetUnknownName = 3070,           // a name in find criteria that is no field
  kJetSelectInExecute = 3065,       // Execute of a query that returns rows
  kJetInvalidBookmark = 3159,
  kJetFieldNotUpdatable = 3164,     // counter or computed column
  kJetRecordDeleted = 3167,
  kJetRelatedRecordRequired = 3201, // foreign key
  kJetDatabaseExists = 3204,
  kJetInvalidOperation = 3219,
  kJetInvalidFieldType = 3259,      // a column type outside the schema convention
  kJetValidationRule = 3317,        // CHECK constraint
  kJetNumericOverflow = 3349,
  kJetObjectClosed = 3420,          // record set or database already closed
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
