// The XML options of a serialising object (XMLOption get/put and
// ClearXMLOptions): a map from option name to a private copy of a VARIANT,
// and the readers that give an option's meaning with its default.
//
//   options.SetOption("Setup", Variant::FromString("No"));
//   XMLOptionBool(options, "Setup", true);  // false
//   SeqOption(options);                     // the "Seq" option as a long, 0 when unset
//
// Names are compared case-sensitively: "Seq" and "SEQ" are two options.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/com/ptr.h"

namespace zov {

class XMLOptions {
 public:
  XMLOptions() = default;
  XMLOptions(const XMLOptions&) = delete;
  XMLOptions& operator=(const XMLOptions&) = delete;

  // Clears *value, then copies the stored value when the name exists (an
  // unknown name leaves VT_EMPTY). S_OK; E_POINTER for a null out.
  HRESULT GetOption(std::string_view name, VARIANT* value);
  // Stores a copy (a VT_BYREF value is stored dereferenced), replacing an
  // earlier value of the name. S_OK, or the copy's failure.
  HRESULT SetOption(std::string_view name, const VARIANT& value);
  // Removes every option. S_OK.
  HRESULT Clear();

  // The stored value, or null.
  const VARIANT* Find(std::string_view name) const;
  bool Empty() const { return !map_ || map_->empty(); }

  // Walks the options in the map's order (to copy them onto another
  // object): BeginIteration is true when there is at least one option;
  // NextOption gives the entry at the position and advances (the name ""
  // once the end is reached).
  bool BeginIteration();
  void NextOption(std::string* name, VARIANT* value);
  bool IterationDone() const;

 private:
  using Map = std::unordered_map<std::string, Variant>;
  Map& EnsureMap();

  std::optional<Map> map_;  // made on first use
  Map::const_iterator position_;
  bool iterating_ = false;
};

// Option names in use.
inline constexpr char kXmlOptionSetup[] = "Setup";
inline constexpr char kXmlOptionTotals[] = "Totals";
inline constexpr char kXmlOptionSeq[] = "Seq";
inline constexpr char kXmlOptionTransSetup[] = "TransSetup";
inline constexpr char kXmlOptionCorpImport[] = "CorpImport";
inline constexpr char kXmlOptionCorporateMerge[] = "CorporateMerge";
inline constexpr char kXmlOptionFuelMeterReadings[] = "FuelMeterReadings";
inline constexpr char kXmlOptionAddUnknownItems[] = "AddUnknownItems";

// An option as a flag: missing, VT_EMPTY, Null or empty text give the
// default; otherwise its text is true when its first character is 'T' or
// 'Y' in either case, or when its leading integer is not 0. "No" is false,
// "yes", "T", "1" and "-1" true. A value without a text form gives the
// default.
bool XMLOptionBool(const XMLOptions& options, std::string_view name, bool defaultValue);
// The option "Seq" as a long (VariantToLong: 0 when missing, Null or empty;
// a value that is no number throws VariantConversionError).
LONG SeqOption(const XMLOptions& options);

}  // namespace zov
