' Carries a station's open shift to head office as the ZOVDATA document, and
' merges the documents of two stations into one.
' Arguments: the setup database, head office's setup database (which keeps
' its own copy of the first station's books), the two station numbers, and
' the local folder that stands for C:\VORN\ in the stored paths.
Dim overrider, station, other, office, sequence, officeSequence, text, start, merge, merged, count, at

Set overrider = CreateObject("Wirrow.DriveOverrider")
overrider.Add "C:\VORN\", Arg(4)

Set station = CreateObject("Ledgrin.Station")
Set station.DriveOverrides = overrider
station.OpenStation Arg(0), CInt(Arg(2))

' The open shift as text: the skeleton every station object's document
' starts from.
Set sequence = station.CreateObject("Ledgrin.Sequence")
If sequence.FindFirst(sequence.CurrentSeq) Then start = sequence.GetFieldValue("seq_dttm")
text = sequence.XMLText
Echo "Station", station.Station, "wrote its shift", sequence.CurrentSeq, "of", start & ":"
Echo text

' Head office reads it into its copy of the same station's books.
Set office = CreateObject("Ledgrin.Station")
Set office.DriveOverrides = overrider
office.OpenStation Arg(1), CInt(Arg(2))
Set officeSequence = office.CreateObject("Ledgrin.Sequence")
Echo "Head office's open shift before:", officeSequence.CurrentSeq
officeSequence.XMLText = text
If officeSequence.FindDateTime(start) Then
  Echo "Head office found the shift of", start, "as its shift", officeSequence.GetFieldValue("seq_no"), _
       "named", officeSequence.GetFieldValue("name")
Else
  Echo "Head office did not find the shift of", start
End If
Echo "Head office's open shift after:", officeSequence.CurrentSeq, _
     "(month began with shift", officeSequence.BeginMonthSeq & ")"

' Text that is not XML is refused with the parser's reason.
On Error Resume Next
officeSequence.XMLText = "<ZOVDATA><SITEDATA>"
Echo "Reading broken text:", Hex(Err.Number), Err.Description
On Error GoTo 0

' Both stations' documents joined: one SITEDATA per station.
Set other = CreateObject("Ledgrin.Station")
Set other.DriveOverrides = overrider
other.OpenStation Arg(0), CInt(Arg(3))
Set merge = CreateObject("Ledgrin.XMLMerge")
merge.AddObject station, "Ledgrin.Sequence"
merge.AddObject other, "Ledgrin.Sequence"
merged = merge.XMLText
count = 0
at = InStr(merged, "<SITEDATA>")
Do While at > 0
  count = count + 1
  at = InStr(at + 1, merged, "<SITEDATA>")
Loop
Echo "The merge of stations", station.Station, "and", other.Station, "holds", count, "SITEDATA elements:"
Echo merged

' Objects opened on a station are closed before it.
officeSequence.CloseStation
sequence.CloseStation
office.CloseStation
other.CloseStation
station.CloseStation
