// "Ledgrin.Vendors": the station's vendors, the contacts of type "V" in
// t_contacts with their payment terms, as a list object: found by id,
// added, their addresses and remark written, and the due date of an
// invoice worked out from the current vendor's terms. Its XML members
// write the vendors (all, or with "TransSetup" those with payables in the
// shift) as the "VENDORS" setup collection and read such collections back.
#pragma once

#include <memory>
#include <string>

#include "ledgrin/station/station_data.h"
#include "ledgrin/xmldata/xml_column_maps.h"
#include "ledgrin/xmldata/zov_xml.h"
#include "masterdata_idl.h"

namespace zov {

// The payment-terms kinds of payment_terms_type.
enum PaymentTerms : long {
  kTermsNetDays = 2,        // days after the invoice date (its time of day kept)
  kTermsDayOfMonth = 3,     // on day days (or days2) of the month, at midnight
  kTermsEndOfMonth = 4,     // the last day of the invoice's month
  kTermsEndOfNextMonth = 5  // the last day of the following month
};

// The due date of an invoice dated invDate under the terms. Day of month:
// the invoice's day at most days gives day days of its month, else at most
// days2 day days2, else day days of the next month (none when days is 0);
// a day the month does not have gives that month's last day; days and
// days2 both 0, or a day below 1, leave the invoice date. Any other kind,
// or a date out of range, gives invDate.
//   DueDateFromTerms(<15 Jan 2009 10:30>, kTermsNetDays, 30, 0) is 14 Feb 2009 10:30.
DATE DueDateFromTerms(DATE invDate, long termsType, long days, long days2);

// One vendor as WriteVendor writes it.
struct VendorContact {
  std::string id;
  std::string companyName, contactName, email;
  std::string ph1, ext1, add1, city1, state1, zip1;
  std::string ph2, ext2, add2, city2, state2, zip2;
  std::string remark, gl, taxNumber;
  SHORT days = 0;
};

class CVendors final : public ZovXMLObject<GenericZovList<IZovVendors>> {
 public:
  explicit CVendors(IUnknown* outer);
  ~CVendors() override;

  HRESULT STDMETHODCALLTYPE FindID(BSTR ID, VARIANT_BOOL* Success) override;
  // Adds the vendor, or overwrites an existing one's names, addresses,
  // phones, remark, gl, tax number and days (its account and other terms
  // stay). An empty id writes nothing.
  HRESULT STDMETHODCALLTYPE Add(BSTR ID, BSTR BusinessName) override;
  HRESULT STDMETHODCALLTYPE SetLocation(BSTR Address, BSTR City, BSTR State, BSTR Zip, BSTR Phone,
                                        BSTR Ext) override;
  HRESULT STDMETHODCALLTYPE SetLocation2(BSTR Address, BSTR City, BSTR State, BSTR Zip, BSTR Phone,
                                         BSTR Ext) override;
  HRESULT STDMETHODCALLTYPE put_Remark(BSTR Remark) override;
  HRESULT STDMETHODCALLTYPE get_Remark(BSTR* Remark) override;
  HRESULT STDMETHODCALLTYPE get_XML(IDispatch** Data) override;
  HRESULT STDMETHODCALLTYPE putref_XML(IUnknown* Data) override;
  // DueDateFromTerms under the current vendor's terms (a column that is
  // Null or cannot be read counts as 0). The result is that of reading
  // days2: its error, with the due date worked out all the same.
  HRESULT STDMETHODCALLTYPE GetDueDate(DATE InvDate, DATE* DueDate) override;
  HRESULT STDMETHODCALLTYPE get_PrintCheck(VARIANT_BOOL* Value) override;

  // Writes the vendor (id stored upper-cased, texts cut to their widths,
  // empty texts Null; a new vendor gets type "V" and account "A/P-Vendor")
  // as the set's LastModified, the list not moved: false, with nothing
  // written, for an empty id or an existing vendor without overwrite.
  // Database failures are thrown.
  bool WriteVendor(bool overwrite, const VendorContact& vendor);

 protected:
  HRESULT OnOpen(IZovStation* station) override;
  void OnReset() override { ClearStationNumber(); }
  HRESULT Close() override;
  dao::Recordset* MainRecordset() override { return vendors_.get(); }

 private:
  // Reads one "VENDOR" through fields (bound to the vendor map); true when
  // it was written.
  bool ImportVendor(XMLFieldTable& fields, IXMLDOMNode* element, bool overwrite);
  void AppendShiftVendors(IXMLDOMDocument* document, IXMLDOMNode* collection, LONG seq);
  void AppendAllVendors(IXMLDOMDocument* document, IXMLDOMNode* collection);

  std::unique_ptr<dao::Recordset> vendors_;  // t_contacts of type "V" by contact_id
};

HRESULT CreateVendors(IUnknown* outer, CUnknown** object);

}  // namespace zov
