' A site's first SFTP sign-in, as the synchroniser does it: make the site's
' SSH key pair (the private key protected by a pass phrase), install the
' public key on the server over a password session, then sign in with the
' key alone, upload a file, list the folder and bring the file back. The
' server's host key must already be in the known-hosts file
' ($ZOV_SSH_KNOWN_HOSTS, else ~/.ssh/known_hosts): an unknown or changed key
' is refused.
' Arguments: server, port, user name, password, a local folder holding
' report.txt (the keys and the downloaded copy are written there too).
Dim keys, sftp, ok, line, name, size, stamp, isDir, folder, passphrase, port

folder = Arg(4)
passphrase = "site 101 pass phrase"
Set keys = CreateObject("Wirrow.SFTPwod")
ok = keys.GenerateKeys(folder & "/id_ecdsa", folder & "/id_ecdsa.pub", passphrase, Arg(2) & "s101@demo")
Echo "Key pair made:", ok, keys.LastErrorMessage

Set sftp = CreateObject("Wirrow.SFTP")
sftp.Server = Arg(0)
' Port is a 16-bit signed property: a port above 32767 is written below zero.
port = CLng(Arg(1))
If port > 32767 Then
  port = port - 65536
End If
sftp.Port = CInt(port)
sftp.UserName = Arg(2)
sftp.Password = Arg(3)
If Not sftp.Connect Then
  Echo "Password login failed:", sftp.LastErrorMessage
Else
  Echo "Password login to", sftp.Server
  ok = sftp.MakeDir(".ssh")
  ok = sftp.PutFileAppend(folder & "/id_ecdsa.pub", ".ssh/authorized_keys")
  Echo "Public key appended to .ssh/authorized_keys:", ok
  sftp.Disconnect
End If

' From here on the key alone signs in.
sftp.Password = ""
ok = sftp.LoadPrivateKeyPathFilename(folder & "/id_ecdsa", passphrase)
Echo "Private key loaded:", ok
If Not sftp.Connect Then
  Echo "Key login failed:", sftp.LastErrorMessage
Else
  Echo "Key login to", sftp.Server
  ok = sftp.MakeDir("demo")
  ok = sftp.PutFile(folder & "/report.txt", "demo/report.txt")
  Echo "PutFile demo/report.txt:", ok, sftp.LastErrorMessage

  sftp.LongFileInfo = True
  line = sftp.FindFirst("demo/*.txt")
  Do While line <> ""
    Echo "  " & line
    If sftp.ParseLongFileInfo(line, name, size, stamp, isDir) Then
      Echo "    name:", name, " size:", size, " folder:", isDir
    End If
    line = sftp.FindNext
  Loop

  ok = sftp.GetFile("demo/report.txt", folder & "/report-back.txt")
  Echo "GetFile demo/report.txt:", ok, sftp.LastErrorMessage
  ok = sftp.DeleteFile("demo/report.txt")
  ok = sftp.RemoveDir("demo")
  Echo "Cleaned up:", ok
  sftp.Disconnect
End If
