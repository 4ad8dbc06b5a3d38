' A site's clock and a category manager's departments, as a client program
' sees them: the station's time zone is set and the hours between the site
' and this machine read back, then the departments a user manages at the
' site become criteria text for the client's own queries.
' Arguments: the setup database, the station number, a Windows time-zone
' name for the site, a category manager's user name and, optionally, the
' local folder that stands for C:\VORN\ in the stored paths.
Dim station, overrider, zone, kept, manager

Set station = CreateObject("Ledgrin.Station")
If ArgCount > 4 Then
  Set overrider = CreateObject("Wirrow.DriveOverrider")
  overrider.Add "C:\VORN\", Arg(4)
  Set station.DriveOverrides = overrider
End If
station.OpenStation Arg(0), CInt(Arg(1))

' The site's zone is a setting of the station; AdjustHours is what to add
' to this machine's local time to get the site's.
Set zone = station.CreateObject("Ledgrin.TimeZoneSetup")
kept = zone.SiteTimeZone
Echo "Site zone " & kept & ": AdjustHours", zone.AdjustHours
zone.SiteTimeZone = Arg(2)
Echo "Site zone " & zone.SiteTimeZone & ": AdjustHours", zone.AdjustHours
Echo "  1:30:00 AM on 3/1/2009 here is", zone.AdjustedDateTime(CDate("3/1/2009 1:30:00 AM"), zone.AdjustHours), _
     "at the site"
Echo "  the site's date and time now:", zone.CurrentAdjustedDateTime
zone.SiteTimeZone = kept
zone.CloseStation

' The departments the user manages at this station's site, over all the
' zones the site belongs to.
Set manager = CreateObject("Ledgrin.CategoryManager")
manager.Open station.SetupDatabase
manager.UserName = Arg(3)
manager.LoadSite station.Station
Echo "User", manager.UserName, "(id " & manager.UserID & ") at site", station.Station
If manager.DepartmentsRestricted Then
  Echo "  departments:", manager.DeptAccessSQLCriteria(True, False, "", "dept_no")
  Echo "  as a further condition:", manager.DeptAccessSQLCriteria(False, True, "AND ", "dept_no")
Else
  Echo "  manages no departments here; nothing is restricted"
End If
manager.Close
station.CloseStation
