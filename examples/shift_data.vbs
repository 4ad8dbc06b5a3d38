' A shift's sales travelling as ZOVDATA: live sales arrive at the station as
' a "SALES" element and are posted like sales keyed in (an item the
' station does not know yet is added to its inventory); a sale is closed
' into the open shift; then head office's copy of the station takes the
' shift's sales (a second copy replaces the first) and shows what it holds.
' Arguments: the setup database, head office's setup database, the station
' number, and the local folder that stands for C:\VORN\ in the stored paths.
Dim overrider, station, sales, office, sequence, officeSequence, officeSales, text, at, upto, sale

Set overrider = CreateObject("Wirrow.DriveOverrider")
overrider.Add "C:\VORN\", Arg(3)
Set station = CreateObject("Ledgrin.Station")
Set station.DriveOverrides = overrider
station.OpenStation Arg(0), CInt(Arg(2))
Set sales = station.CreateObject("Ledgrin.Sales")

' Two live sales from the register: cans by their UPC, a car wash, a new
' bag of chips the station has no item for yet (department 14), paid cash;
' totalled, taxed and closed by the object.
sales.XMLText = "<SALES>" & _
  "<SALE><REFNUMBER>POS-7001</REFNUMBER><NAME>Walk in</NAME>" & _
  "<INVENTORYITEM><ID>049000000443</ID><QTY>2</QTY><LIST>1.29</LIST></INVENTORYITEM>" & _
  "<DEPARTMENT><DEPT>5</DEPT><LIST>8</LIST></DEPARTMENT>" & _
  "<PAYMENT><ID>1</ID><AMOUNT>10.80</AMOUNT></PAYMENT></SALE>" & _
  "<SALE><REFNUMBER>POS-7002</REFNUMBER><NAME>Walk in</NAME>" & _
  "<INVENTORYITEM><ID>071234599990</ID><QTY>1</QTY><LIST>3.49</LIST><DEPT>14</DEPT>" & _
  "<DESCRIPTION>Sea salt chips</DESCRIPTION></INVENTORYITEM>" & _
  "<PAYMENT><ID>1</ID><AMOUNT>3.74</AMOUNT></PAYMENT></SALE></SALES>"
Echo "Posted two live sales from a SALES element (not filed under a shift)"
If sales.Object("Ledgrin.Inventory").FindID("071234599990", 1) Then
  Echo "The new chips are now item", sales.Object("Ledgrin.Inventory").GetFieldValue("description")
End If

' A sale keyed in and closed into the open shift.
sales.CreateSale "", "Counter", "INV-5002", CDate("3/3/2009 11:20:00 AM"), CDate("3/3/2009 11:20:00 AM"), _
                 True, False, "S"
sales.AddItemSale "COLA12", 1, 6, 1.29, 0
sales.TotalSaleLineItems
sales.TotalSalesTax
sales.AddPayment 1, sales.Total
sales.CloseSale True
Echo "Closed sale INV-5002 into shift", sales.SeqNumber

' Head office: the open shift first (so that the sales have a shift to go
' to), then the shift's sales, twice: the second copy replaces the first.
Set office = CreateObject("Ledgrin.Station")
Set office.DriveOverrides = overrider
office.OpenStation Arg(1), CInt(Arg(2))
Set sequence = station.CreateObject("Ledgrin.Sequence")
Set officeSequence = office.CreateObject("Ledgrin.Sequence")
officeSequence.XMLText = sequence.XMLText
text = sales.XMLText
Echo "Carried", Len(text), "characters of the shift's sales to head office"
Set officeSales = office.CreateObject("Ledgrin.Sales")
officeSales.XMLText = text
officeSales.XMLText = text
Echo "Head office's copy holds in its shift", officeSales.SeqNumber & ":"
text = officeSales.XMLText
at = InStr(text, "<SALE>")
Do While at > 0
  upto = InStr(at, text, "</SALE>")
  sale = Mid(text, at, upto - at)
  Echo "  sale", Field(sale, "REFNUMBER"), "total", Field(sale, "TOTAL"), "tax", Field(sale, "TOTALTAX"), _
       "lines", Count(sale, "<LINEITEM>")
  at = InStr(upto, text, "<SALE>")
Loop

officeSales.CloseStation
officeSequence.CloseStation
office.CloseStation
sequence.CloseStation
sales.CloseStation
station.CloseStation

' The text of a record's field element.
Function Field(record, name)
  Dim from
  from = InStr(record, "<" & name & ">")
  If from = 0 Then
    Field = ""
  Else
    from = from + Len(name) + 2
    Field = Mid(record, from, InStr(from, record, "</" & name & ">") - from)
  End If
End Function

' How often a text occurs in another.
Function Count(record, what)
  Dim n, from
  n = 0
  from = InStr(record, what)
  Do While from > 0
    n = n + 1
    from = InStr(from + 1, record, what)
  Loop
  Count = n
End Function
