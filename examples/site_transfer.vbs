' Site data by e-mail between head office and one of its remote sites, as
' the stations' own programs move it: the remote site mails two export files
' to head office ("VORN_Remote_Export-" and its number, to the address of
' its "CorpExportEMailTo" setting), head office collects the exports of its
' sites into its transfer folder and mails one file back to the site
' ("VORN_HQ_Export-" and the site's number, to the site's e-mail address),
' and the site collects it into its own transfer folder. Each station's
' e-mail settings (Setup, Marlix Settings, Email) name its mail account;
' without a "RASConnectionName" the stations count as connected.
' Arguments: 0 the setup database, 1 head office's station number, 2 the
' remote site's, 3 the local folder that stands for C:\VORN\ (ending with a
' separator), 4 and 5 the two files the site sends.
Dim overrider, hqStation, siteStation, status, transfer, received, name

Function OpenStation(number)
  Dim station
  Set station = CreateObject("Ledgrin.Station")
  Set station.DriveOverrides = overrider
  station.OpenStation Arg(0), CInt(number)
  Set OpenStation = station
End Function

' The file name of a path.
Function FileName(path)
  FileName = Mid(path, InStrRev(path, "/") + 1)
End Function

Set overrider = CreateObject("Wirrow.DriveOverrider")
overrider.Add "C:\VORN\", Arg(3)
Set hqStation = OpenStation(Arg(1))
Set siteStation = OpenStation(Arg(2))
' Status lines of the transfers go to standard output.
Set status = CreateObject("Wirrow.StdOutStatus")

' The remote site sends its exports.
Set transfer = siteStation.CreateObject("Ledgrin.SiteDataTransfer")
transfer.AtRemoteSite = True
transfer.Files = Arg(4) & ";" & Arg(5)
transfer.Send
Echo "Site " & siteStation.Station & " sent 2 files to head office"

' Head office collects them and mails the second one back.
Set transfer = hqStation.CreateObject("Ledgrin.SiteDataTransfer")
Set transfer.StatusObject = status
transfer.AtRemoteSite = False
transfer.Receive
received = Split(transfer.Files, ";")
Echo "Head office received: " & transfer.Files
transfer.DestSite = siteStation.Station
transfer.Files = received(1)
transfer.Send
Echo "Head office sent", FileName(received(1)), "to site", siteStation.Station

' The site collects what head office sent.
Set transfer = siteStation.CreateObject("Ledgrin.SiteDataTransfer")
Set transfer.StatusObject = status
transfer.AtRemoteSite = True
transfer.Receive
Echo "Site " & siteStation.Station & " received: " & transfer.Files

Set transfer = Nothing
siteStation.CloseStation
hqStation.CloseStation
