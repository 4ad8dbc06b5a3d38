// "Ledgrin.ezLienBuilder": the lien-sale file, one comma-separated line per
// vehicle appended to the file the client names. A client sets Filename and
// sends one "LienSale" element per vehicle (Create, its values, Done); the
// line is written at the element's Done. It needs no station.
//
// A line is the 16 fields of LienSaleRecord, each in double quotes, joined
// by commas, ended by CR LF, in Windows-1252. Texts are cut to their
// field's width; a number that does not fit its field fails the line
// ("Unable to write Lien record."), since a cut number would read as
// another.
//
// The file is opened (created when missing, appended to) at the first root
// Create after Filename is set, and again after a failed open; a new
// Filename closes it. Each line is flushed and checked as it is written: a
// line the disk did not take is taken off the file again and fails its
// Done, which ends the element all the same.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "interchange_idl.h"
#include "ledgrin/builders/hierarchy_builder.h"
#include "ledgrin/builders/hierarchy_builder_com.h"
#include "ledgrin/records/record_file.h"
#include "platform/comserver/com_frame.h"

namespace zov {

// The layout of a lien-sale line: every field quoted, no fill, a leading
// '-'; widths and decimals as the lien program reads them.
extern const DataFieldFormat kLienSaleRecord[16];

class ezLienBuilder final : public HierarchyDataBuilder {
 public:
  // With no element open: "Specify a filename first." without a Filename,
  // "Unable to open ezLien file for writing." when the file cannot be
  // opened (both MessageException), else true for "LienSale" (any case).
  // An open LienSale refuses every child.
  bool Create(const char* name) override;
  // Ends the open LienSale, writing its line; a line that fails ends the
  // element too, so that the vehicles after it are still taken.
  void Done() override;

  const std::string& Filename() const { return filename_; }
  // Closes the file written so far (a LienSale open meanwhile has no file
  // to write its line to).
  void SetFilename(std::string filename);

  // Writes the line of one LienSale's values; a LienSale without
  // ControlNumber writes none. Throws MessageException "Unable to write Lien
  // record." when the line cannot be written whole, and a DateTimeIn that
  // is no date is refused naming it.
  void WriteLine(const HierarchyDataBuilderStateStringMap& values);

 private:
  // The values a LienSale uses, in fixed places by name (kLienSaleInputs
  // in the source); the first value of a name counts, other names are not
  // kept. The open LienSale fills the builder's, so that their texts keep
  // their room from one line to the next.
  static constexpr int kLienSaleInputCount = 15;
  struct LienSaleValues {
    std::string text[kLienSaleInputCount];
    std::uint32_t given = 0;  // a bit per place
    void Clear();
    void Add(std::string_view name, std::string_view value);
  };
  class LienSaleState;

  void WriteValues(const LienSaleValues& values);

  std::string filename_;
  LienSaleValues pending_;      // the open LienSale's
  std::string controlText_;     // the ControlNumber field's text, kept for its room
  std::string dateTimeInText_;  // the DateTimeIn last read, and its fields
  char dateIn_[32] = "";
  char timeIn_[32] = "";
  std::unique_ptr<FileLineStepper<char>> stepper_;  // with its file open
  off_t fileSize_ = 0;                              // the file's size after the last line written
};

class CezLienBuilder final : public GenericDispatchObject<IZovezLienBuilder> {
 public:
  explicit CezLienBuilder(IUnknown* outer);
  // Makes the owned builder; E_OUTOFMEMORY when it cannot be made.
  HRESULT Init() override;

  HRESULT STDMETHODCALLTYPE Create(BSTR ObjectName, VARIANT_BOOL* Result) override {
    return part_.Create(ObjectName, Result);
  }
  HRESULT STDMETHODCALLTYPE AddValue(BSTR Parameter, BSTR Value) override { return part_.AddValue(Parameter, Value); }
  HRESULT STDMETHODCALLTYPE Done() override { return part_.Done(); }
  HRESULT STDMETHODCALLTYPE get_Filename(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE put_Filename(BSTR newVal) override;

 protected:
  bool IsOwnInterface(REFIID riid) const override {
    return GenericDispatchObject::IsOwnInterface(riid) || IsEqualIID(riid, IID_IZovHierarchyDataBuilder);
  }

 private:
  ezLienBuilder* Builder() const { return static_cast<ezLienBuilder*>(part_.GetBuilder()); }

  CHierarchyDataBuilder part_;
};

HRESULT CreateEzLienBuilder(IUnknown* outer, CUnknown** object);

}  // namespace zov
