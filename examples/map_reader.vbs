' Loads one of the station's value maps (the td_maps rows of one map_id) into
' a string map and looks codes up in it, as a client does before handing the
' map to a builder.
' Arguments: the setup database, the station number, the map's identifier
' and, optionally, the local folder that stands for C:\VORN\ in the stored
' paths.
Dim station, overrider, reader, map, codes, values, i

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

map.GetAll codes, values
Echo "Map", reader.MapID, "of station", reader.Station, "has", UBound(codes) + 1, "pairs:"
For i = 0 To UBound(codes)
  Echo "  " & codes(i), "->", values(i)
Next
Echo "Lookup(""" & codes(0) & """) ->", map.Lookup(codes(0))
Echo "Lookup(""no such code"") -> [" & map.Lookup("no such code") & "]"

' The map outlives the reader and the station: a builder can keep it.
reader.CloseStation
station.CloseStation
Echo "After closing, Lookup(""" & codes(0) & """) ->", map.Lookup(codes(0))
