' Remote operation's local plumbing, as a host program and the channel
' add-in use it on one machine: a log in the shared format, a software
' message built by one side, passed as its XML text through a named global
' queue to another queue object, and read back on the other side.
' Argument 0: the folder for the log file (ends with a separator).
Dim folder, log, message, outgoing, incoming, text, ok, arrived, finder, files, nameless
folder = Arg(0)

Set log = CreateObject("Wirrow.LogMessage")
log.Site = "101"
log.LogFile = folder & "REMOTE.LOG"
log.Output "Building a RUNCOMMAND message"

Set message = CreateObject("Wirrow.SoftwareMessage")
Echo "A new message's type:", message.Type
message.Parameter("COMMAND") = "notepad.exe C:\VORN\POLL.LOG"
message.Parameter("PROGRAMDIR") = "C:\VORN"
message.Type = "RUNCOMMAND"
message.BinaryParameter("SOURCEDATA") = "abc"
Echo "Sending:", message.Message

' Two objects on one name share one queue.
Set outgoing = CreateObject("Wirrow.GlobalQueue")
outgoing.Visibility = "Local"
outgoing.Name = "ZovDemoQueue"
Set incoming = CreateObject("Wirrow.GlobalQueue")
incoming.Visibility = "Local"
incoming.Name = "ZovDemoQueue"
Echo "Queue empty before sending:", incoming.Empty
outgoing.Add message.Message
log.Output "Sent " & message.Type & " through the queue"
Echo "Queue empty after sending:", incoming.Empty

ok = incoming.Remove(text)
Set arrived = CreateObject("Wirrow.SoftwareMessage")
arrived.Message = text
Echo "Arrived:", ok, arrived.Type
Echo "  COMMAND:", arrived.Parameter("COMMAND")
Echo "  PROGRAMDIR:", arrived.Parameter("PROGRAMDIR")
Echo "  SOURCEDATA:", arrived.BinaryParameter("SOURCEDATA"), "(base64 " & arrived.Parameter("SOURCEDATA") & ")"
log.Output "Received " & arrived.Type & " from the queue"
ok = incoming.Remove(text)
Echo "A second Remove:", ok, "[" & text & "]"

Echo "Lines logged:", log.NumMessages, "- log empty:", log.IsEmpty
Set finder = CreateObject("Wirrow.FindFiles")
files = finder.Find(folder & "*.log")
Echo "Logs in the folder:", UBound(files) + 1

' Errors come back through Err.
On Error Resume Next
Set nameless = CreateObject("Wirrow.GlobalQueue")
nameless.Add "lost"
Echo "Add without a name:", Hex(Err.Number), Err.Description
Err.Clear
arrived.Parameter("not a name") = "x"
Echo "A parameter named 'not a name':", Hex(Err.Number), Err.Description
On Error GoTo 0
