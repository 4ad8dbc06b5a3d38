' Opens a station's books as a client program would: the station's
' databases and location number, a setting written and read back, the
' sites of the setup database, and the open shift.
' Arguments: the setup database, the station number and, optionally, the
' local folder that stands for C:\VORN\ in the stored paths.
Dim station, overrider, settings, sites, sequence, more, runs

Set station = CreateObject("Ledgrin.Station")
If ArgCount > 2 Then
  Set overrider = CreateObject("Wirrow.DriveOverrider")
  overrider.Add "C:\VORN\", Arg(2)
  Set station.DriveOverrides = overrider
End If
station.OpenStation Arg(0), CInt(Arg(1))
Echo "Station", station.Station, "at location", station.LocationNumber
Echo "  station database:  ", station.StationDatabase
Echo "  corporate database:", station.CorporateDatabase
Echo "  workgroup file:    ", station.WorkgroupDatabase

' Settings are the station database's key/value rows.
Set settings = station.CreateObject("Ledgrin.Settings")
Echo "Table version", settings.TableVersion
runs = settings.SettingValue("ExampleRuns")
If IsNull(runs) Then runs = 0
settings.Setting("ExampleRuns") = CStr(CLng(runs) + 1)
Echo "ExampleRuns is now", settings.Setting("ExampleRuns")

' The sites of the setup database, each with its own databases.
Set sites = CreateObject("Ledgrin.Sites")
Set sites.DriveOverrides = station.DriveOverrides
sites.Open station.SetupDatabase
Echo "Sites:"
more = sites.MoveFirst
Do While more
  Echo "  site", sites.Site, "location", sites.LocationNumber, "corporation", sites.CorporationNumber, _
       sites.CorporationName
  Echo "    database", sites.SiteDatabase
  more = sites.MoveNext
Loop
sites.Close

' The open shift and where the month began.
Set sequence = station.CreateObject("Ledgrin.Sequence")
Echo "Current shift", sequence.CurrentSeq, "of", sequence.GetHeaderDate, _
     "(month began with shift", sequence.BeginMonthSeq & ")"
If sequence.FindFirst(sequence.CurrentSeq) Then
  Echo "  started", sequence.GetFieldValue("seq_dttm"), "shift", sequence.GetFieldValue("shift_no"), _
       "of", sequence.GetFieldValue("num_shifts")
End If

' Objects opened on the station are closed before it.
sequence.CloseStation
settings.CloseStation
station.CloseStation
