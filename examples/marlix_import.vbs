' A point-of-sale day imported into the station: the day, kept as a trace
' file (one call of the builder protocol a line), is replayed by the trace
' builder into the Marlix builder, which posts it into the open shift: the
' items of its Setup, then its Period's sale (a fuel line becomes a meter
' reading, an unknown item is added), a pump reading, an envelope drop, a
' tank's stick reading, a fuel price change and a paid-out. A copy of the
' day whose sale has a date that is none fails at that line and leaves
' nothing of its Period. Then two lines of the lien-sale file.
' Arguments: the setup database, the station number, the local folder that
' stands for C:\VORN\ in the stored paths, the day's trace, the failing
' copy, the lien-sale trace of one vehicle, and the lien-sale file.
Dim overrider, station, builder, trace, lien, inventory, products, deposits, text, at, upc

Set overrider = CreateObject("Wirrow.DriveOverrider")
overrider.Add "C:\VORN\", Arg(2)
Set station = CreateObject("Ledgrin.Station")
Set station.DriveOverrides = overrider
station.OpenStation Arg(0), CInt(Arg(1))

' The builder posts into the station's open shift; envelope drops go to the
' checking account, expenses without an account to utilities.
Set builder = CreateObject("Ledgrin.MarlixBuilder")
Set builder.StationObject = station
builder.DefaultEnvelopeDropAccount = "1020"
builder.DefaultPaidoutExpenseAccount = "6010"

' The point-of-sale program's codes, each type through a map of its own.
Sub AddMap(mapType, pairs)
  Dim map, i
  Set map = CreateObject("ZovStringMap.StringMapper")
  For i = 0 To UBound(pairs) Step 2
    map.Add pairs(i), pairs(i + 1)
  Next
  builder.AddMap mapType, map
End Sub
AddMap "FuelGradeID", Array("001", "1", "002", "2", "003", "3")
AddMap "FuelProductID", Array("001", "1", "002", "2", "003", "3")
AddMap "ServiceLevelCode", Array("S", "1", "F", "2")
AddMap "TankID", Array("T1", "1", "T2", "2", "T3", "3")
AddMap "MerchandiseCode", Array("CANDY", "14", "SNACKS", "14", "SODA", "12")
AddMap "ExpenseAccount", Array("REPAIR", "6020", "UTIL", "6010")
AddMap "SupplierName", Array("Snack Supply", "SNACKCO", "Beverage Co", "BEVCO")

' The day, replayed; each root (Setup, Period) is posted whole at its end.
Set trace = CreateObject("ZovTrace.Builder")
trace.Replay Arg(3), builder
Echo "The day was posted into shift", station.CreateObject("Ledgrin.Sequence").CurrentSeq

' What the station's objects show of it.
Set inventory = station.CreateObject("Ledgrin.Inventory")
For Each upc In Array("049000000443", "041570054161", "071720539972")
  If inventory.FindUPC(upc, 1) Then
    Echo "  item", inventory.GetFieldValue("id"), inventory.GetFieldValue("description"), "department", _
         inventory.GetFieldValue("department"), "list", inventory.GetFieldValue("unit_list"), "cost", _
         FormatNumber(inventory.GetFieldValue("unit_cost"), 2)
  End If
Next
Set products = station.CreateObject("Ledgrin.Products")
text = products.XMLText
at = InStr(text, "<SHIFTDATA>")
text = Mid(text, at, InStr(text, "</SHIFTDATA>") - at)
at = InStr(text, "<PRODUCT>")
Echo "  tank", Field(Mid(text, at), "ID"), "stuck at", Field(Mid(text, at), "STICKDEPTH"), "inches:", _
     Field(Mid(text, at), "STICKVOLUME"), "gallons"
Set deposits = station.CreateObject("Ledgrin.Deposits")
text = deposits.XMLText
at = InStr(text, "<DEPOSIT>")
Do While at > 0
  Echo "  deposit into", Field(Mid(text, at), "ACCOUNT"), "of", Field(Mid(text, at), "AMOUNT")
  at = InStr(at + 1, text, "<DEPOSIT>")
Loop

' The failing copy: its sale's BeginDate is no date. The replay names the
' line, and nothing of that Period stays.
On Error Resume Next
trace.Replay Arg(4), builder
Echo "The copy:", Err.Description
On Error GoTo 0
text = deposits.XMLText
Echo "  deposits of the shift after it:", Count(text, "<DEPOSIT>")

' The builder's calls as a trace: what a client sends for one envelope.
Set trace = CreateObject("ZovTrace.Builder")
If trace.Create("Period") Then
  If trace.Create("MoneyDrops") Then
    If trace.Create("Envelope") Then
      trace.AddValue "EnvelopeDropTotal", "40.00"
      trace.Done
    End If
    trace.Done
  End If
  trace.Done
End If
Echo "An envelope as a trace:"
Echo trace.Text

' The lien-sale file: the sample vehicle from its trace, and one more.
Set lien = CreateObject("Ledgrin.ezLienBuilder")
lien.Filename = Arg(6)
trace.Replay Arg(5), lien
If lien.Create("LienSale") Then
  lien.AddValue "ControlNumber", "12346"
  lien.AddValue "Year", "2004"
  lien.AddValue "Make", "HONDA"
  lien.AddValue "Model", "CIVIC"
  lien.AddValue "BodyType", "COUPE"
  lien.AddValue "DateTimeIn", "3/6/2024 8:30 AM"
  lien.AddValue "TowCharges", "95"
  lien.AddValue "StorageRate", "15"
  lien.AddValue "Value", "2250"
  lien.Done
End If
Echo "Two vehicles written to the lien-sale file"

deposits.CloseStation
products.CloseStation
inventory.CloseStation
station.CloseStation

' The text of a record's first field element of that name.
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
