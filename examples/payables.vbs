' Payables as a station keeps them: the open shift's charges owed to
' vendors arrive in the corporate books as APTRANS (five vendor invoices);
' a payment invoice pays two of them, to the cent, with a check and cash,
' and closes into the shift; a second import of the shift is refused, since
' its charges are paid; the shift's APTRANS shows the transactions and the
' payment; last, the shift's charges are written as the fixed 200-byte ADD
' A/P records of the outside payables program (vendors numbered by it only),
' appended to a local file or, for an ftp:// target, to a file on a server.
' Arguments: the setup database, the station number, the local folder that
' stands for C:\VORN\ in the stored paths, the local ADD file, and
' optionally an FTP target (ftp://user:password@host[:port]/path) that the
' records are appended to as well.
Dim overrider, station, ap, payments, settings, text, more, first, second

Set overrider = CreateObject("Wirrow.DriveOverrider")
overrider.Add "C:\VORN\", Arg(2)
Set station = CreateObject("Ledgrin.Station")
Set station.DriveOverrides = overrider
station.OpenStation Arg(0), CInt(Arg(1))

Function Item(id, number, vendor, dated, amount)
  Item = "<AP><ID>" & id & "</ID><INVOICEID>" & (500 + id) & "</INVOICEID><INVOICENUM>" & number & _
         "</INVOICENUM><DATE>" & dated & "</DATE><VENDORID>" & vendor & "</VENDORID><TOTAL>" & amount & _
         "</TOTAL><CHARGES>" & amount & "</CHARGES><ACCOUNT>A/P-Vendor</ACCOUNT></AP>"
End Function

Sub ShowTransactions(list)
  more = list.MoveFirst
  Do While more
    Echo "  A/P", list.GetFieldValue("id"), "shift", list.GetFieldValue("seq_no"), _
         list.GetFieldValue("vendor_id"), list.GetFieldValue("invoice"), "of", list.GetFieldValue("date"), _
         "due", list.GetFieldValue("due_date"), FormatNumber(list.GetFieldValue("charges"), 2)
    If list.GetFieldValue("invoice") = "HO-0301" Then first = list.GetFieldValue("id")
    If list.GetFieldValue("invoice") = "HO-0302" Then second = list.GetFieldValue("id")
    more = list.MoveNext
  Loop
End Sub

' The open shift's charges, as the site's A/P entry sends them.
text = "<ZOVDATA><SITEDATA><SITE>" & Arg(1) & "</SITE><SHIFTDATA><SEQ>1003</SEQ>" & _
       "<STARTDATETIME>3/3/2009 6:00:00 AM</STARTDATETIME><APTRANS>" & _
       Item(1, "HO-0301", "00042", "3/2/2009", "1234.55") & Item(2, "HO-0302", "00042", "3/2/2009", "310.20") & _
       Item(3, "BS-7781", "00117", "3/1/2009", "86.40") & Item(4, "BS-7790", "00117", "3/2/2009", "-5.50") & _
       Item(5, "HF-88120", "HARBORFUEL", "3/2/2009", "18500.00") & _
       "</APTRANS></SHIFTDATA></SITEDATA></ZOVDATA>"
Set ap = station.CreateObject("Ledgrin.AP")
ap.XMLText = text
Echo "The shift's A/P transactions in the corporate books:"
ShowTransactions ap

' Harbor Oil's two invoices paid: 1,544.75 by a check of 1,000.10 and 544.65
' in cash, which add up to the charges only to the cent.
Set payments = station.CreateObject("Ledgrin.Payments")
payments.CreateInvoice "PAY-0303", CDate("3/3/2009 2:15:00 PM"), "00042", "CHK 4471", True, "HO-0301 and HO-0302"
payments.AddCharge first, 1234.55
payments.AddCharge second, 310.20
Echo "Payment invoice", payments.ID, "to", payments.VendorID, "pays", FormatNumber(payments.Total, 2)
payments.AddPayment "1020", 1000.10
payments.AddPayment "1010", 544.65
payments.CloseInvoice True
Echo "Closed; current invoice now", payments.ID

' The shift's charges cannot be replaced any more.
On Error Resume Next
ap.XMLText = text
Echo "Importing the shift again:", Hex(Err.Number), Err.Description
On Error GoTo 0

' The shift's APTRANS, and the corporate merge's with the payment.
Echo "The shift's APTRANS:"
Echo Replace(Replace(ap.XMLText, "<AP>", vbCrLf & "  <AP>"), "</APTRANS>", vbCrLf & "</APTRANS>")
ap.XMLOption("CorporateMerge") = True
text = ap.XMLText
Echo "Its payment in the corporate merge:", Mid(text, InStr(text, "<APPAYMENT>"), InStr(text, "</APTRANS>") - InStr(text, "<APPAYMENT>"))
ap.ClearXMLOptions

' The ADD A/P records of the shift: company 7, location 3.
Set settings = station.CreateObject("Ledgrin.Settings")
settings.Setting("ADDAPCompanyNumber") = "7"
settings.Setting("ADDAPLocationNumber") = "3"
ap.ExportADD Arg(3), 1003
Echo "The shift's ADD A/P records appended to the file (HARBORFUEL has no vendor number there)"
If ArgCount > 4 Then
  ap.ExportADD Arg(4), 1003
  Echo "... and to the file on the FTP server"
End If
