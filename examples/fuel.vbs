' A shift's fuel as the back office posts it: each pump's meter readings at
' the end of the shift (a pump not read sold nothing), their totals per
' level and grade and the price they give, the tanks' stick readings; then
' the shift's FUELMETERS and PRODUCTS, and the levels, grades and tanks,
' carried to head office's copy of the station as ZOVDATA.
' Arguments: the setup database, head office's setup database (which keeps
' its own copy of the station's books), the station number, and the local
' folder that stands for C:\VORN\ in the stored paths.
Dim overrider, station, office, meters, products, levels, grades, sequence, officeSequence, text, at, upto
Dim officeMeters, officeProducts, officeLevels, officeGrades, tanks, tank, more

Set overrider = CreateObject("Wirrow.DriveOverrider")
overrider.Add "C:\VORN\", Arg(3)
Set station = CreateObject("Ledgrin.Station")
Set station.DriveOverrides = overrider
station.OpenStation Arg(0), CInt(Arg(2))

' The readings of the open shift: level, grade, then the money and volume
' meters as they read now; the n-th reading of a level and grade is its
' n-th pump. Regular's first pump gave 3.00 of discounts at the pump.
Set meters = station.CreateObject("Ledgrin.FuelMeters")
Echo "Meter readings of station", meters.Station, "go into shift", meters.SeqNumber
station.BeginTrans
meters.AddMeterReading2 1, 1, 125414.00, 55180.000, 3.00, 0
meters.AddMeterReading 1, 1, 100322.00, 43940.000
meters.AddMeterReading 1, 3, 20098.00, 8040.000
' Premium's pump was not read: it sold nothing. Full serve is sold by
' grade: its meters count the shift's sales themselves.
meters.AddMeterReading 2, 1, 96.60, 30.000
station.CommitTrans
meters.TotalMeterReadings
Echo "Regular at self serve sold at", meters.Price(1, 1), "a gallon"

On Error Resume Next
meters.AddMeterReading 7, 1, 10, 5
Echo "A reading of level 7:", Hex(Err.Number), Err.Description
Err.Clear
meters.AddMeterReading 1, 2, 1234567890.12, 5
Echo "A reading of twelve digits:", Hex(Err.Number), Err.Description
On Error GoTo 0

' The shift's totals as its FUELMETERS collection.
text = meters.XMLText
Echo "FUELMETERS of shift", meters.SeqNumber & ":"
ShowLevels text

' The tanks' stick readings: a tank with a chart is read by depth, the
' others by volume (cut to whole gallons).
Set products = station.CreateObject("Ledgrin.Products")
products.InitInventory
tanks = Array(Array(1, 52.5, 0), Array(2, 0, 5210.7), Array(3, 0, 3000))
For Each tank In tanks
  If products.FindFirst(tank(0)) Then
    If products.UseTankChart Then
      products.Depth = tank(1)
    Else
      products.Volume = tank(2)
    End If
    products.WaterDepth = 0.5
    products.StickDateTime = CDate("3/3/2009 2:00:00 PM")
  End If
Next
text = products.XMLText
text = Mid(text, InStr(text, "<SHIFTDATA>"), InStr(text, "</SHIFTDATA>") - InStr(text, "<SHIFTDATA>"))
Echo "PRODUCTS of the shift (stick readings and book figures):"
at = InStr(text, "<PRODUCT>")
Do While at > 0
  upto = InStr(at, text, "</PRODUCT>")
  tank = Mid(text, at, upto - at)
  Echo "  tank", Field(tank, "ID"), "stick", Field(tank, "STICKDEPTH"), "volume", Field(tank, "STICKVOLUME"), _
       "open", Field(tank, "OPENVOLUME"), "sold", Amount(tank, "SALESVOLUME"), "for", Amount(tank, "SALESMONEY")
  at = InStr(upto, text, "<PRODUCT>")
Loop

' A tank imported again keeps the water limits its row holds.
products.XMLText = products.XMLText
If products.FindFirst(1) Then Echo "Tank 1 still allows", products.GetFieldValue("oilco_max_water_vol"), "gallons of water"

' Head office's copy: the shift first, then the setup and the shift's fuel.
Set office = CreateObject("Ledgrin.Station")
Set office.DriveOverrides = overrider
office.OpenStation Arg(1), CInt(Arg(2))
Set sequence = station.CreateObject("Ledgrin.Sequence")
Set officeSequence = office.CreateObject("Ledgrin.Sequence")
officeSequence.XMLText = sequence.XMLText
Set levels = station.CreateObject("Ledgrin.Levels")
Set grades = station.CreateObject("Ledgrin.Grades")
Set officeLevels = office.CreateObject("Ledgrin.Levels")
Set officeGrades = office.CreateObject("Ledgrin.Grades")
officeLevels.XMLText = levels.XMLText
officeGrades.XMLText = grades.XMLText
Set officeProducts = office.CreateObject("Ledgrin.Products")
officeProducts.XMLText = products.XMLText
Set officeMeters = office.CreateObject("Ledgrin.FuelMeters")
officeMeters.XMLText = meters.XMLText

' A level that does not say is sold by grade; a grade's divisor must be one
' the books have.
officeLevels.XMLText = "<ZOVDATA><SITEDATA><SITE>" & office.Station & "</SITE><LEVELS><LEVEL><ID>3</ID>" & _
  "<NAME>Fleet</NAME></LEVEL></LEVELS></SITEDATA></ZOVDATA>"
On Error Resume Next
officeGrades.XMLText = "<ZOVDATA><SITEDATA><SITE>" & office.Station & "</SITE><GRADES><GRADE><ID>4</ID>" & _
  "<NAME>E85</NAME><VOLUMEDIVISOR>250</VOLUMEDIVISOR><PRODUCT><ID>3</ID><PERCENT>100</PERCENT></PRODUCT>" & _
  "</GRADE></GRADES></SITEDATA></ZOVDATA>"
Echo "A grade metered in 250ths:", Hex(Err.Number), Err.Description
On Error GoTo 0

Echo "Head office's levels:"
more = officeLevels.MoveFirst
Do While more
  Echo "  level", officeLevels.GetFieldValue("level_no"), officeLevels.GetFieldValue("description"), _
       "sold by grade:", CBool(officeLevels.GetFieldValue("grade_sales"))
  more = officeLevels.MoveNext
Loop
Echo "Head office's grades:"
more = officeGrades.MoveFirst
Do While more
  Echo "  grade", officeGrades.GetFieldValue("grade_no"), officeGrades.GetFieldValue("description"), "in 1/" & _
       officeGrades.GetFieldValue("divisor"), "from tank", officeGrades.GetFieldValue("low_product"), _
       officeGrades.GetFieldValue("low_percent") & "%, tank", officeGrades.GetFieldValue("high_product")
  more = officeGrades.MoveNext
Loop
text = officeMeters.XMLText
Echo "Head office's FUELMETERS of its shift", officeMeters.SeqNumber, "(started the same hour):"
ShowLevels text

officeMeters.CloseStation
officeProducts.CloseStation
officeGrades.CloseStation
officeLevels.CloseStation
officeSequence.CloseStation
office.CloseStation
grades.CloseStation
levels.CloseStation
sequence.CloseStation
products.CloseStation
meters.CloseStation
station.CloseStation

'' Each LEVEL of a FUELMETERS text with its grades.
Sub ShowLevels(text)
  Dim at, upto, level
  at = InStr(text, "<LEVEL>")
  Do While at > 0
    upto = InStr(at + 1, text, "<LEVEL>")
    If upto = 0 Then upto = Len(text)
    level = Mid(text, at, upto - at)
    Echo "  level", Field(level, "ID")
    ShowGrades level
    at = InStr(at + 1, text, "<LEVEL>")
  Loop
End Sub

' One line per GRADE sold of a text: its money, volume, price, taxes and
' pumps.
Sub ShowGrades(text)
  Dim at, upto, grade
  at = InStr(text, "<GRADE>")
  Do While at > 0
    upto = InStr(at, text, "</GRADE>")
    grade = Mid(text, at, upto - at)
    If Field(grade, "MONEY") <> "0.00" Then
      Echo "    grade", Field(grade, "ID"), "sold", Field(grade, "VOLUME"), "for", Field(grade, "MONEY"), "at", _
           Field(grade, "PRICE"), "tax", Field(grade, "AMOUNT"), "cost", Field(grade, "COST"), "pumps", _
           Count(grade, "<METER>")
    End If
    at = InStr(upto, text, "<GRADE>")
  Loop
End Sub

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

'' A field that is left out when it is 0.
Function Amount(record, name)
  Amount = Field(record, name)
  If Amount = "" Then Amount = 0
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
