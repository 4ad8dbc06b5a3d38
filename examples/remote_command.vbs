' Remote operation, both ends on one machine: zovchannelhost stands in for
' the remote-desktop client on the store's PC, with libledgrin.so as its
' channel add-in; this script is the program in the remote-desktop session
' that writes software messages into the channel "ZOV" and reads the
' replies. Then the demo station's interface row is launched over the
' channel by "Ledgrin.RunInterfaces2".
' Arguments: 0 the setup database, 1 the station number, 2 the folder that
' C:\VORN\ stands for, 3 a folder of the store's PC (each folder ends with a
' separator).
Dim setup, stationNo, vorn, pc, overrider, station, channel, message, reply, launcher, finder, files, i

' Writes the message and reads the chunks of the reply until its last one.
Function Exchange(message)
  Dim length, chunk, text, polls, answer
  channel.WriteString message.Message
  text = ""
  For polls = 1 To 5000000
    chunk = channel.ReceiveData(length)
    If length > 0 Then
      If channel.First Then text = ""
      text = text & chunk
      If channel.Last Then Exit For
    End If
  Next
  Set answer = CreateObject("Wirrow.SoftwareMessage")
  answer.Message = text
  Set Exchange = answer
End Function

Function NewMessage(messageType)
  Dim m
  Set m = CreateObject("Wirrow.SoftwareMessage")
  m.Type = messageType
  Set NewMessage = m
End Function

setup = Arg(0)
stationNo = CInt(Arg(1))
vorn = Arg(2)
pc = Arg(3)

Set channel = CreateObject("Wirrow.TerminalServerChannel")
channel.Channel = "ZOV"
channel.Open

Set reply = Exchange(NewMessage("PING"))
Echo "PING answered with", reply.Type

Set message = NewMessage("FILETRANSFER")
message.Parameter("DESTINATION") = pc & "PRICES.TXT"
message.BinaryParameter("SOURCEDATA") = "Regular 3.459" & vbCrLf & "Cr" & ChrW(232) & "me br" & ChrW(251) & "l" & ChrW(233) & "e 2.99" & vbCrLf
Set reply = Exchange(message)
Echo reply.Type & ": [" & reply.Parameter("ERRORMESSAGE") & "]"
message.Parameter("MODE") = "APPEND"
message.BinaryParameter("SOURCEDATA") = "Premium 3.899" & vbCrLf
Set reply = Exchange(message)
Echo reply.Type & " (appended): [" & reply.Parameter("ERRORMESSAGE") & "]"

Set message = NewMessage("RUNCOMMAND")
message.Parameter("COMMAND") = "/usr/bin/touch ran-by-command.txt"
message.Parameter("PROGRAMDIR") = pc
Set reply = Exchange(message)
Echo reply.Type & ": [" & reply.Parameter("ERRORMESSAGE") & "]"
message.Parameter("COMMAND") = "no-such-poller /AUTO"
Set reply = Exchange(message)
Echo reply.Type & ": [" & reply.Parameter("ERRORMESSAGE") & "]"
Set channel = Nothing

' The station's interface row runs on the store's PC: its command line for
' that machine is set here, then the launch waits for the add-in's answer.
Set overrider = CreateObject("Wirrow.DriveOverrider")
overrider.Add "C:\VORN\", vorn
Set station = CreateObject("Ledgrin.Station")
Set station.DriveOverrides = overrider
station.OpenStation setup, stationNo
Set launcher = CreateObject("Ledgrin.RunInterfaces2")
launcher.Open station
Echo "Register", launcher.RegisterNumber, "interface", launcher.PollerProgram, "over the channel:", launcher.RunOverVirtualChannel
launcher.VirtualChannelPollerCommandLine = "/usr/bin/touch " & pc & "interface-launched.txt"
launcher.LaunchPoller False, False
Echo "Launched:", launcher.VirtualChannelPollerCommandLine

On Error Resume Next
launcher.RunRemoteCommand "no-such-poller /AUTO", "Starting a poller that is not there..."
Echo "A launch that fails on the PC:", Hex(Err.Number), Err.Description
Err.Clear
On Error GoTo 0
launcher.CloseStation
station.CloseStation

' The started programs run on their own; wait until both have left their file.
Set finder = CreateObject("Wirrow.FindFiles")
For i = 1 To 200000
  files = finder.Find(pc & "*.txt")
  If UBound(files) + 1 >= 3 Then Exit For
Next
Echo "Files on the PC:", UBound(files) + 1
