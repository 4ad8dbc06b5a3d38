' Maps the Windows-style paths that a station's setup database stores to a
' local folder, as the station does for every database path it opens.
' Argument 0: the local folder that stands for C:\VORN\.
Dim overrider, local, stored
Set overrider = CreateObject("Wirrow.DriveOverrider")
local = "/srv/vorn/"
If ArgCount > 0 Then local = Arg(0)

overrider.Add "C:\VORN\", local
overrider.Add "\\HQ\SHARE\", local & "corp/"

stored = "c:\vorn\data\station.mdb"
Echo stored, "->", overrider.OverridePath(stored)
stored = "\\hq\share\corporate.mdb"
Echo stored, "->", overrider.OverridePath(stored)
stored = "D:\other\setup.mdb"
Echo stored, "->", overrider.OverridePath(stored), "(no prefix matches)"

' The older ".1" name creates the same class.
Set overrider = CreateObject("Wirrow.DriveOverrider.1")
Echo TypeName(overrider)

' An unknown ProgID is reported through Err.
On Error Resume Next
Set overrider = CreateObject("Wirrow.NoSuchObject")
Echo "CreateObject(""Wirrow.NoSuchObject""):", Hex(Err.Number), Err.Description
On Error GoTo 0
