// Database and record-set helpers.
#include "ledgrin/base/db_helpers.h"

#include <cstdio>
#include <cstdlib>
#include <span>
#include <strings.h>

#include "ledgrin/base/error_boundary.h"
#include "ledgrin/base/list_finds.h"
#include "ledgrin/base/path_helpers.h"
#include "ledgrin/base/variant_helpers.h"

namespace zov {
namespace {

// The first width characters of text (a surrogate pair is one character, as
// the database layer counts); the whole text for width -1.
std::u16string CutToWidth(std::u16string text, int width) {
  if (width < 0) return text;
  size_t units = 0;
  for (int n = 0; n < width && units < text.size(); ++n) {
    const bool pair = units + 1 < text.size() && text[units] >= 0xD800 && text[units] <= 0xDBFF &&
                      text[units + 1] >= 0xDC00 && text[units + 1] <= 0xDFFF;
    units += pair ? 2 : 1;
  }
  text.resize(units);
  return text;
}

std::string WithoutChars(std::string_view text, std::string_view drop) {
  std::string out;
  for (char c : text)
    if (drop.find(c) == std::string_view::npos) out += c;
  return out;
}

std::string Numbered(const char* name, int n) { return name + std::to_string(n); }

std::string KeyCriteria(std::string_view key) { return "key_setting = " + JetQuoteText(key); }

}  // namespace

HRESULT SetComErrorFromDaoException(const dao::DaoException& e, const char16_t* source) {
  SetComErrorInfoText(source, e.what(), kErrGeneral);
  return e.scode();
}

std::unique_ptr<dao::Database> OpenDaoDatabase(const std::string& path, std::string* errorText, bool exclusive) {
  if (errorText) errorText->clear();
  try {
    dao::OpenOptions options;
    options.exclusive = exclusive;
    return dao::OpenDatabase(ToLocalPath(path), options);
  } catch (const dao::DaoException& e) {
    if (errorText) *errorText = e.what();
  }
  return nullptr;
}

void CloseRecordset(std::unique_ptr<dao::Recordset>* rs) {
  if (!rs || !*rs) return;
  std::unique_ptr<dao::Recordset> owned = std::move(*rs);
  owned->Close();
}

void CloseDatabase(std::unique_ptr<dao::Database>* db) {
  if (!db || !*db) return;
  std::unique_ptr<dao::Database> owned = std::move(*db);
  owned->Close();
}

Variant LookupSingleValue(dao::Database& db, std::string_view column, std::string_view table,
                          std::string_view filter) {
  std::string sql = "SELECT " + std::string(column) + " FROM " + std::string(table);
  if (!filter.empty()) sql += " WHERE " + std::string(filter);
  auto rs = db.OpenRecordset(sql, dao::RecordsetType::Snapshot);
  Variant value;
  if (!rs->IsEOF()) value = rs->GetField(0);
  rs->Close();
  return value;
}

void SetTextField(dao::Recordset& rs, std::string_view column, std::string_view text, int width) {
  if (text.empty() || width == 0) {
    rs.SetField(column, Variant::Null());
    return;
  }
  rs.SetField(column, Variant::FromString(std::u16string_view(CutToWidth(Utf8ToUtf16(text), width))));
}

size_t FieldWidth(const dao::Recordset& rs, std::string_view column) {
  const int index = rs.FieldIndex(column);
  if (index < 0)
    throw dao::DaoException(dao::kJetItemNotFound, "Item not found in this collection: '" + std::string(column) + "'.");
  const int size = rs.Field(index).size;
  return size > 0 ? static_cast<size_t>(size) : 0;
}

std::string CutToField(const dao::Recordset& rs, std::string_view column, std::string_view text) {
  return TextWidths::CutToWidth(text, FieldWidth(rs, column));
}

void SetTextField(dao::Recordset& rs, std::string_view column, std::string_view text) {
  if (text.empty()) {
    rs.SetField(column, Variant::Null());
    return;
  }
  const size_t width = FieldWidth(rs, column);
  if (width == 0 || text.size() <= width) {
    // Fewer bytes than the width: no more characters either.
    rs.SetField(column, Variant::FromString(text));
    return;
  }
  rs.SetField(column, Variant::FromString(CutToCharacters(text, width)));
}

TextWidths::TextWidths(dao::Database& db, std::string_view table) {
  auto columns = db.OpenRecordset("SELECT * FROM " + std::string(table) + " WHERE 1 = 0", dao::RecordsetType::Snapshot);
  for (int i = 0; i < columns->FieldCount(); ++i) {
    const dao::FieldInfo& field = columns->Field(i);
    widths_.emplace_back(field.name, field.size > 0 ? static_cast<size_t>(field.size) : 0);
  }
  columns->Close();
}

const std::pair<std::string, size_t>* TextWidths::Find(std::string_view column) const {
  for (const auto& entry : widths_)
    if (entry.first.size() == column.size() && strncasecmp(entry.first.data(), column.data(), column.size()) == 0)
      return &entry;
  return nullptr;
}

size_t TextWidths::operator[](std::string_view column) const {
  const auto* entry = Find(column);
  return entry ? entry->second : 0;
}

std::string TextWidths::CutToWidth(std::string_view text, size_t width) {
  if (width == 0 || text.size() <= width) return std::string(text);
  return CutToCharacters(text, width);
}

HRESULT SetAddressFields(dao::Recordset* rs, int block, std::string_view address, std::string_view city,
                         std::string_view state, std::string_view zip, std::string_view phone,
                         std::string_view extension, const char16_t* ownerProgId) {
  if (!rs) return ReportStationNotSetup(ownerProgId);
  return GuardMember(ownerProgId, [&] {
    rs->Edit();
    SetTextField(*rs, Numbered("add", block), address);
    SetTextField(*rs, Numbered("city", block), city);
    SetTextField(*rs, Numbered("state", block), state);
    SetTextField(*rs, Numbered("zip", block), WithoutChars(zip, "-"));
    SetTextField(*rs, Numbered("ph", block), WithoutChars(phone, "()-"));
    SetTextField(*rs, Numbered("ext", block), extension);
    rs->Update();
    return S_OK;
  });
}

HRESULT SetListFieldValue(std::string_view column, const VARIANT& value, dao::Recordset* rs,
                          const char16_t* ownerProgId) {
  if (!rs) return ReportStationNotSetup(ownerProgId);
  return GuardMember(ownerProgId, [&] {
    rs->Edit();
    rs->SetField(column, value);
    rs->Update();
    return S_OK;
  });
}

HRESULT SetListTextField(std::string_view column, std::string_view text, int width, dao::Recordset* rs,
                         const char16_t* ownerProgId) {
  if (!rs) return ReportStationNotSetup(ownerProgId);
  return GuardMember(ownerProgId, [&] {
    rs->Edit();
    SetTextField(*rs, column, text, width);
    rs->Update();
    return S_OK;
  });
}

HRESULT ListFindFirst(VARIANT_BOOL* success, dao::Recordset* rs, std::string_view criteria,
                      const char16_t* ownerProgId) {
  if (!success) return E_POINTER;
  *success = VARIANT_FALSE;
  if (!rs) return ReportStationNotSetup(ownerProgId);
  return GuardMember(ownerProgId, [&] { return VariantBoolOut(rs->FindFirst(criteria), success); });
}

HRESULT ListFindNext(VARIANT_BOOL* success, dao::Recordset* rs, std::string_view criteria,
                     const char16_t* ownerProgId) {
  if (!success) return E_POINTER;
  *success = VARIANT_FALSE;
  if (!rs) return ReportStationNotSetup(ownerProgId);
  return GuardMember(ownerProgId, [&] { return VariantBoolOut(rs->FindNext(criteria), success); });
}

HRESULT ListFindFirstText(VARIANT_BOOL* success, dao::Recordset* rs, std::string_view column,
                          std::string_view text, const char16_t* ownerProgId) {
  return ListFindFirst(success, rs, std::string(column) + " = " + JetQuoteText(text), ownerProgId);
}

HRESULT GetListFieldValue(std::string_view column, VARIANT* value, dao::Recordset* rs,
                          const char16_t* ownerProgId) {
  if (!value) return E_POINTER;
  if (!rs) return ReportStationNotSetup(ownerProgId);
  return GuardMember(ownerProgId, [&] {
    Variant field = rs->GetField(column);
    VariantClear(value);
    *value = field.Detach();
    return S_OK;
  });
}

void FlagTotalsForUpdate(dao::Database& db, unsigned bits) {
  static const struct {
    unsigned bit;
    const char* key;
  } kFlags[] = {
      {kUpdateTotalAssets, "UpdateTotalAssets"},
      {kUpdateTotalLiab, "UpdateTotalLiab"},
      {kUpdateTotalOverShort, "UpdateTotalOverShort"},
  };
  auto rs = db.OpenRecordset("SELECT * FROM t_settings", dao::RecordsetType::Dynaset);
  for (const auto& flag : kFlags)
    if (bits & flag.bit) WriteSettingRow(*rs, flag.key, "1");
  rs->Close();
}

void WriteSettingRow(dao::Recordset& settings, std::string_view key, std::string_view text) {
  WriteSettingValue(settings, key, Variant::FromString(text));
}

void WriteSettingValue(dao::Recordset& settings, std::string_view key, const Variant& value) {
  for (bool again = false;; again = true) {
    if (settings.FindFirst(KeyCriteria(key))) {
      settings.Edit();
    } else {
      settings.AddNew();
      settings.SetField("key_setting", Variant::FromString(key));
    }
    settings.SetField("data", value);
    try {
      settings.Update();
      return;
    } catch (const dao::DaoException& e) {
      // Another writer added the key meanwhile: its row, read in by
      // Requery, is edited instead.
      if (again || e.jetError() != dao::kJetDuplicateKey || settings.GetEditMode() != dao::EditMode::Add) throw;
      settings.CancelUpdate();
      settings.Requery();
    }
  }
}

std::string ReadSettingRow(dao::Recordset& settings, std::string_view key) {
  if (!settings.FindFirst(KeyCriteria(key))) return {};
  return VariantToString(settings.GetField("data"));
}

// The account travels as a bound value: the find's statement is the same
// for every account (prepared once), and quotes in a number are only text.
void SetAccountAmount(dao::Recordset& rs, std::string_view accountNo, double amount) {
  const Variant key = Variant::FromString(accountNo);
  if (rs.FindFirst("account_no = ?", std::span<const Variant>(&key, 1))) {
    rs.Edit();
  } else {
    if (amount == 0) return;
    rs.AddNew();
    rs.SetField("id", Variant::FromLong(0));
    rs.SetField("account_no", Variant::FromString(accountNo));
  }
  rs.SetField("amount", Variant::FromDouble(amount));
  rs.Update();
}

bool SetSequenceAccountRow(dao::Recordset& rs, std::string_view accountNo, std::string_view type, LONG seqNo,
                           double add, double paid) {
  if (accountNo.empty()) return false;
  const Variant key[] = {Variant::FromLong(seqNo), Variant::FromString(accountNo)};
  if (rs.FindFirst("seq_no = ? AND account_no = ?", key)) {
    rs.Edit();
  } else {
    rs.AddNew();
    rs.SetField("seq_no", Variant::FromLong(seqNo));
    rs.SetField("account_no", Variant::FromString(accountNo));
  }
  rs.SetField("type", Variant::FromString(type));
  rs.SetField("add", Variant::FromDouble(add));
  rs.SetField("paid", Variant::FromDouble(paid));
  rs.Update();
  return true;
}

LONG GetCurrentSeqNo(dao::Database& db) {
  auto rs = db.OpenRecordset("SELECT * FROM t_current", dao::RecordsetType::Snapshot);
  const LONG seq = VariantToLong(rs->GetField("seq_no"));
  rs->Close();
  return seq;
}

std::string JetDateTimeLiteral(DATE date, bool isNull) {
  int month = -1, day = -1, year = -1, hour = -1, minute = -1, second = -1;
  SYSTEMTIME st{};
  if (!isNull && DateToParts(date, &st)) {
    month = st.wMonth;
    day = st.wDay;
    year = st.wYear;
    hour = st.wHour;
    minute = st.wMinute;
    second = st.wSecond;
  }
  char text[64];
  std::snprintf(text, sizeof text, "#%d/%d/%d %02d:%02d:%02d#", month, day, year, hour, minute, second);
  return text;
}

std::string JetQuoteText(std::string_view text) {
  const bool hasDouble = text.find('"') != std::string_view::npos;
  const bool hasSingle = text.find('\'') != std::string_view::npos;
  if (!hasDouble) return "\"" + std::string(text) + "\"";
  if (!hasSingle) return "'" + std::string(text) + "'";
  // Both quote characters: apostrophe-quoted runs and CHR() joined by " & ".
  std::string out;
  bool open = false;
  for (char c : text) {
    if (c == '"' || c == '\'') {
      if (open) out += '\'';
      open = false;
      if (!out.empty()) out += " & ";
      out += c == '"' ? "CHR(34)" : "CHR(39)";
    } else {
      if (!open) {
        if (!out.empty()) out += " & ";
        out += '\'';
        open = true;
      }
      out += c;
    }
  }
  if (open) out += '\'';
  return out;
}

int ReadSetupVersion(dao::Database& setup) {
  return std::atoi(
      VariantToString(LookupSingleValue(setup, "data", "t_zovsetup_settings", "key_setting = 'Version'")).c_str());
}

}  // namespace zov
