// Jet messages and the SQLite-to-Jet error mapping of the database layer.
#include "platform/dao/error_map.h"

#include <sqlite3.h>

#include "platform/dao/schema.h"

namespace zov::dao {
namespace {

struct JetText {
  LONG number;
  const char* text;
};

// The texts of the errors the layer detects itself.
constexpr JetText kJetTexts[] = {
    {kJetInvalidArgument, "Invalid argument."},
    {kJetNoIndex, "The name is not an index in this table."},
    {kJetNoCurrentIndex, "Operation invalid without a current index."},
    {kJetUpdateWithoutEdit, "Update or CancelUpdate without AddNew or Edit."},
    {kJetNoCurrentRecord, "No current record."},
    {kJetDuplicateKey,
     "The changes you requested to the table were not successful because they would create duplicate values in "
     "the index, primary key, or relationship."},
    {kJetCannotOpen, "Could not find file."},
    {kJetNotUpdatable, "Cannot update. Database or object is read-only."},
    {kJetNoTransaction, "You tried to commit or rollback a transaction without first beginning a transaction."},
    {kJetCannotOpenExclusive, "Could not use the file; file already in use."},
    {kJetCannotOpenCorrupt, "Cannot open database. It may not be a database that this program recognizes."},
    {kJetFileNoPermission, "Cannot open the file. You need permission to view its data."},
    {kJetSelectInExecute, "Cannot execute a select query."},
    {kJetUnknownName, "The database engine does not recognize a name in the expression."},
    {kJetTableNotFound, "The database engine cannot find the input table or query."},
    {kJetInvalidBookmark, "Not a valid bookmark."},
    {kJetFieldTooSmall, "The field is too small to accept the amount of data you attempted to add."},
    {kJetFieldNotUpdatable, "Field cannot be updated."},
    {kJetRecordDeleted, "Record is deleted."},
    {kJetDatabaseExists, "Database already exists."},
    {kJetLocked, "Could not update; currently locked."},
    {kJetInvalidOperation, "Invalid operation."},
    {kJetOperationNotSupported, "Operation is not supported for this type of object."},
    {kJetInvalidFieldType, "Invalid field data type."},
    {kJetItemNotFound, "Item not found in this collection."},
    {kJetRequiredNull, "The field cannot contain a Null value because its Required property is set to True."},
    {kJetNumericOverflow, "Numeric field overflow."},
    {kJetObjectClosed, "Object invalid or no longer set."},
    {kJetTypeMismatch, "Data type mismatch in criteria expression."},
    {kJetDiskError, "Disk or network error."},
};

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

const char* JetMessage(LONG jetError) {
  for (const JetText& t : kJetTexts)
    if (t.number == jetError) return t.text;
  return "Database error.";
}

void ThrowJet(LONG jetError) { throw DaoException(jetError, JetMessage(jetError)); }

void ThrowJet(LONG jetError, const std::string& text) { throw DaoException(jetError, text); }

LONG JetErrorFromSqlite(int rc, std::string_view message) {
  switch (rc) {
    case SQLITE_CONSTRAINT_PRIMARYKEY:
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_ROWID:
      return kJetDuplicateKey;
    case SQLITE_CONSTRAINT_NOTNULL:
      return kJetRequiredNull;
    case SQLITE_CONSTRAINT_FOREIGNKEY:
      return kJetRelatedRecordRequired;
    case SQLITE_CONSTRAINT_CHECK:
      return kJetValidationRule;
    case SQLITE_CONSTRAINT_TRIGGER:
      // The width checks the schema gives every table.
      if (StartsWith(message, kWidthCheckMessage)) return kJetFieldTooSmall;
      return kJetValidationRule;
  }
  switch (rc & 0xFF) {
    case SQLITE_CONSTRAINT:
      return kJetValidationRule;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return kJetLocked;
    case SQLITE_READONLY:
      return kJetNotUpdatable;
    case SQLITE_CANTOPEN:
      return kJetCannotOpen;
    case SQLITE_NOTADB:
      return kJetNotADatabase;
    case SQLITE_CORRUPT:
      return kJetCannotOpenCorrupt;
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return kJetFileNoPermission;
    case SQLITE_IOERR:
    case SQLITE_FULL:
      return kJetDiskError;
    case SQLITE_MISMATCH:
      return kJetTypeMismatch;
    case SQLITE_TOOBIG:
      return kJetFieldTooSmall;
  }
  if (StartsWith(message, "no such table")) return kJetTableNotFound;
  if (StartsWith(message, "no such column")) return kJetTooFewParameters;
  return kJetSqlSyntax;
}

void ThrowSqlite(sqlite3* db, int rc) {
  std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  if (message.empty() || message == "not an error") message = sqlite3_errstr(rc);
  throw DaoException(JetErrorFromSqlite(rc, message), message);
}

}  // namespace zov::dao
