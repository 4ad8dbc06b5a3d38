' Receivables as a station and its head office keep them: two charges of
' customer C1001 taken at site 102 reach station 101's corporate books; the
' customer pays 50.00 at station 101, which goes to the older charge first
' and then to the other; the collection is closed into the open shift, whose
' A/R then goes to head office's books; last, the card processor's batch
' report is checked against the station's two card deposits.
' Arguments: the setup database, head office's setup database, the station
' number, the card work database, and the local folder that stands for
' C:\VORN\ in the stored paths.
Dim overrider, station, office, ar, officeAr, collections, map, verifier, more, text

Set overrider = CreateObject("Wirrow.DriveOverrider")
overrider.Add "C:\VORN\", Arg(4)
Set station = CreateObject("Ledgrin.Station")
Set station.DriveOverrides = overrider
station.OpenStation Arg(0), CInt(Arg(2))

Sub ShowCharges(list, heading)
  Echo heading
  more = list.MoveFirst
  Do While more
    If list.GetFieldValue("cust_id") = "C1001" Then
      Echo "  charge", list.GetFieldValue("id"), "of site", list.GetFieldValue("stat_no"), "ref", _
           list.GetFieldValue("ref_no"), FormatNumber(list.GetFieldValue("amount"), 2), _
           "code", list.GetFieldValue("code"), "paid", list.GetFieldValue("paid")
    End If
    more = list.MoveNext
  Loop
End Sub

' Site 102's shift 1 as it sent it: two charges of customer C1001.
text = "<ZOVDATA><SITEDATA><SITE>102</SITE><SHIFTDATA><SEQ>1</SEQ>" & _
       "<STARTDATETIME>3/1/2009 6:00:00 AM</STARTDATETIME><ARTRANS>" & _
       "<AR><ID>7</ID><TYPE>C</TYPE><CUSTID>C1001</CUSTID><DATETIME>3/1/2009 8:15:00 AM</DATETIME>" & _
       "<TOTAL>42.50</TOTAL><REFNUMBER>T-881</REFNUMBER><CODE>C</CODE><PAID>FALSE</PAID></AR>" & _
       "<AR><ID>8</ID><TYPE>C</TYPE><CUSTID>C1001</CUSTID><DATETIME>3/1/2009 4:40:00 PM</DATETIME>" & _
       "<TOTAL>18.75</TOTAL><REFNUMBER>T-902</REFNUMBER><CODE>C</CODE><PAID>FALSE</PAID></AR>" & _
       "</ARTRANS></SHIFTDATA></SITEDATA></ZOVDATA>"
Set ar = station.CreateObject("Ledgrin.AR")
ar.XMLOption("CorpImport") = True
ar.XMLText = text
ShowCharges ar, "Open charges of C1001 in the corporate books:"

' The payment: an invoice of check 2210, 50.00 spread over the open charges.
Set collections = station.CreateObject("Ledgrin.Collections")
station.BeginTrans
collections.CreateInvoice "PAY-1", CDate("3/3/2009 11:20:00 AM"), "C1001", "2210"
collections.AddCharge 0, 50
Echo "Applied", FormatNumber(collections.Total, 2), "to the charges of", collections.CustID, _
     "- still owed on T-902:", FormatNumber(collections.ChargeAmountOwed("T-902"), 2)
collections.AddPayment 2, 50
collections.TotalInvoice
collections.CloseInvoice True
station.CommitTrans
ShowCharges ar, "After the collection (42.50 paid, 7.50 of 18.75 applied):"

' The shift's A/R at head office: the collection travels as a payment item.
ar.ClearXMLOptions
text = ar.XMLText
Set office = CreateObject("Ledgrin.Station")
Set office.DriveOverrides = overrider
office.OpenStation Arg(1), CInt(Arg(2))
Set officeAr = office.CreateObject("Ledgrin.AR")
officeAr.XMLOption("CorpImport") = True
officeAr.XMLText = text
ShowCharges officeAr, "Head office's books: the payment as a credit of the customer:"

' The card processor's batch report, one "Verify" element per line; the work
' database is named before the object is opened on the station.
Set map = CreateObject("ZovStringMap.StringMapper")
map.Add "Harbor 101", "101"
Set verifier = CreateObject("Ledgrin.CreditCardVerificationTemp")
verifier.Location = Arg(3)
verifier.Open station
verifier.SetStringMapper map

Sub ReportLine(batch, invDate, amount, chargeback)
  If verifier.Create("Verify") Then
    verifier.AddValue "Station", "Harbor 101"
    verifier.AddValue "Batch", batch
    verifier.AddValue "InvDate", invDate
    verifier.AddValue "InvAmount", amount
    verifier.AddValue "Chargeback", chargeback
    verifier.AddValue "EFTAmount", "1467.55"
    verifier.Done
  End If
End Sub
ReportLine "0417", "3/2/2009", "812.40", "0"
ReportLine "0418", "3/3/2009", "655.15", "0"
ReportLine "", "", "", "21.35"
Echo "Report lines sent; the transfer's chargeback of 21.35 goes to its first deposit at release."
verifier.CloseStation
Set verifier = Nothing

officeAr.CloseStation
office.CloseStation
ar.CloseStation
collections.CloseStation
station.CloseStation
