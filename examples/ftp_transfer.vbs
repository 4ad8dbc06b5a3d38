' Moves a file to an FTP server and back over FTPS, as a site's transfer
' would: the server's certificate is checked before the user name and
' password go out, and commands and data travel encrypted (PROT P). The
' listing comes back as long lines that ParseLongFileInfo reads.
' Arguments: server, port, user name, password, a local file to upload and
' a local folder for the download.
Dim ftp, ok, line, name, size, stamp, isDir

Set ftp = CreateObject("Wirrow.FTP")
ftp.Server = Arg(0)
ftp.Port = CInt(Arg(1))
ftp.UserName = Arg(2)
ftp.Password = Arg(3)
ftp.SecureLogin = True
ftp.SecureTransfer = True
Echo "Certificate checked:", ftp.VerifyServerCertificate

If Not ftp.Connect Then
  Echo "Connect failed:", ftp.LastErrorMessage
Else
  Echo "Connected to", ftp.Server, "-", ftp.LastErrorMessage

  ok = ftp.MakeDir("demo")
  ok = ftp.PutFile(Arg(4), "demo/report.txt")
  Echo "PutFile demo/report.txt:", ok, "-", ftp.LastErrorMessage
  ok = ftp.PutFileAppend(Arg(4), "demo/report.txt")
  Echo "PutFileAppend demo/report.txt:", ok, "-", ftp.LastErrorMessage

  ' One long line per entry; ParseLongFileInfo takes it apart.
  ftp.LongFileInfo = True
  line = ftp.FindFirst("demo")
  Do While line <> ""
    Echo "  " & line
    If ftp.ParseLongFileInfo(line, name, size, stamp, isDir) Then
      Echo "    name:", name, " size:", size, " folder:", isDir, " written:", stamp
    End If
    line = ftp.FindNext
  Loop

  ok = ftp.GetFile("demo/report.txt", Arg(5) & "/report-back.txt")
  Echo "GetFile demo/report.txt:", ok, "-", ftp.LastErrorMessage
  ok = ftp.Rename("demo/report.txt", "demo/report-old.txt")
  Echo "Rename:", ok, "-", ftp.LastErrorMessage
  ok = ftp.DeleteFile("demo/report-old.txt")
  ok = ftp.RemoveDir("demo")
  Echo "Cleaned up:", ok
  ftp.Disconnect
End If

' A listing line parsed without any connection, in both forms.
If ftp.ParseLongFileInfo("03-15-21  01:30PM  1024  old.dat", name, size, stamp, isDir) Then
  Echo "DOS line:", name, size, stamp, isDir
End If
