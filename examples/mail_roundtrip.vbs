' Mails a file from a station and reads it back, as the site-data transfer
' does: the station's e-mail settings name the SMTP server (STARTTLS with the
' server's certificate checked, then AUTH) and the POP3 mailbox, and the
' station hands out a connected sender ("Wirrow.SendEMail") and a logged-on
' reader ("Wirrow.ReadEMail", a "Wirrow.ReadEMailPOP3" on port 110).
' Arguments: the setup database, the station number, the local folder that
' stands for C:\VORN\, the SMTP port, the mail account's user name and
' password, and a file to attach.
Dim station, overrider, settings, sender, reader, result, more, ok, deleted
Dim from, toList, cc, bcc, subject, sent, body, attachment

Set station = CreateObject("Ledgrin.Station")
Set overrider = CreateObject("Wirrow.DriveOverrider")
overrider.Add "C:\VORN\", Arg(2)
Set station.DriveOverrides = overrider
station.OpenStation Arg(0), CInt(Arg(1))

' The e-mail settings, as Setup, Marlix Settings, Email writes them.
Set settings = station.CreateObject("Ledgrin.Settings")
settings.Setting("EMailSMTPServer") = "localhost"
settings.Setting("EMailSMTPServerPort") = Arg(3)
settings.Setting("EMailSMTPFromAddress") = "site" & station.Station & "@localhost"
settings.Setting("EMailSMTPFromScreen") = "Site " & station.Station
settings.Setting("EMailSMTPServerTLS") = "True"
settings.Setting("EMailSMTPReqAuth") = "True"
settings.Setting("EMailSMTPUserName") = Arg(4)
settings.Setting("EMailSMTPPassword") = Arg(5)
settings.Setting("EMailPOP3Server") = "localhost"
settings.Setting("EMailPOP3UserName") = Arg(4)
settings.Setting("EMailPOP3Password") = Arg(5)
settings.CloseStation

Set sender = station.CreateObject("Wirrow.SendEMail")
sender.To = "Head Office <hq@localhost>"
sender.Subject = "VORN_Remote_Export-" & station.Station
sender.Body = "The shift report of site " & station.Station & " is attached."
sender.Attachment = Arg(6)
result = sender.Send
Echo "Sent", sender.Subject, "with", sender.Attachment, "- result", result

' A recipient list that would lose an address is refused, and nothing goes.
On Error Resume Next
sender.To = "hq@localhost;Broken <no-end"
result = sender.Send
Echo "A malformed To:", Hex(Err.Number), Err.Description
Err.Clear
On Error GoTo 0
sender.Close

Set reader = station.CreateObject("Wirrow.ReadEMail")
reader.SaveAttachments = False
more = reader.MoveFirst
Do While more
  ok = reader.Read(from, toList, cc, bcc, subject, sent, body, attachment)
  Echo "Read:", subject, "from", from, "to", toList
  Echo "  body:", body
  Echo "  attachment:", attachment
  If Left(subject, 19) = "VORN_Remote_Export-" Then
    deleted = reader.Delete
    Echo "  deleted:", deleted
  End If
  more = reader.MoveNext
Loop
reader.Close

station.CloseStation
