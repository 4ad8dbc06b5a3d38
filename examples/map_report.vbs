' Prints one of the station's value maps as a dated report: the map of the
' point-of-sale system's codes to the station's fuel grades is read with the
' map reader, a code the station has no grade for is added, and every pair
' is printed with the grade's name, then a count of the codes without one.
' Written as a client's script is: procedures, For Each over the arrays
' GetAll fills, Select Case and Now.
' Arguments: the setup database, the station number, the map's identifier
' and, optionally, the local folder that stands for C:\VORN\ in the stored
' paths.
Option Explicit
Dim station, overrider, reader, map, codes, values, code, value, i, unknown

' The station's name for one of its grade codes.
Function GradeName(grade)
  Select Case grade
    Case "1"
      GradeName = "Regular"
    Case "2"
      GradeName = "Plus"
    Case "3", "4"
      GradeName = "Premium"
    Case Else
      GradeName = ""
  End Select
End Function

Sub PrintPair(source, grade)
  Dim name
  name = GradeName(grade)
  If name = "" Then name = "no such grade"
  Echo "  " & source, "->", grade, "(" & name & ")"
End Sub

Set station = CreateObject("Ledgrin.Station")
If ArgCount > 3 Then
  Set overrider = CreateObject("Wirrow.DriveOverrider")
  overrider.Add "C:\VORN\", Arg(3)
  Set station.DriveOverrides = overrider
End If
station.OpenStation Arg(0), CInt(Arg(1))

Set reader = CreateObject("Ledgrin.MapReader")
reader.MapID = Arg(2)
reader.Open station
Set map = reader.Build
reader.CloseStation
station.CloseStation

' The map belongs to the client now: a code the point-of-sale system may send
' is added before the map goes to a builder.
map.Add "099", "9"

Echo "Map", Arg(2), "of station", Arg(1), "on", FormatDateTime(Now, vbLongDate), "at", FormatDateTime(Now, vbShortTime)
map.GetAll codes, values
i = 0
For Each code In codes
  PrintPair code, values(i)
  i = i + 1
Next

unknown = 0
For Each value In values
  If GradeName(value) = "" Then unknown = unknown + 1
Next
Echo unknown, "of", UBound(values) + 1, "codes have no grade"
