' A shift's money besides its sales, as the back office posts it: two
' deposits (an envelope drop and the bill reader's) into the checking
' account, carried as ZOVDATA to head office's copy of the station; the
' registers' totals of a poll with its reporting period, a promotion's
' sales, and an employee's hours. Then what head office's copy holds.
' Arguments: the setup database, head office's setup database (which keeps
' its own copy of the station's books), the station number, and the local
' folder that stands for C:\VORN\ in the stored paths.
Dim overrider, station, office, deposits, officeDeposits, sequence, officeSequence, text, at
Dim pos, promotions, payroll, more, found, amount

Set overrider = CreateObject("Wirrow.DriveOverrider")
overrider.Add "C:\VORN\", Arg(3)
Set station = CreateObject("Ledgrin.Station")
Set station.DriveOverrides = overrider
station.OpenStation Arg(0), CInt(Arg(2))

' Deposits of the open shift: account, date, shift number, batch, amount;
' both or neither, with the shift's account totals.
Set deposits = station.CreateObject("Ledgrin.Deposits")
Echo "Deposits of station", deposits.Station, "go into shift", deposits.SeqNumber, "(shift", deposits.CurrentShift & ")"
station.BeginTrans
deposits.AddDeposit "1020", CDate("3/3/2009 11:15:00 AM"), 1, "ENV-17", 250
deposits.AddDeposit "1020", CDate("3/3/2009 1:40:00 PM"), 1, "BILL-3", 84.5
station.CommitTrans
Echo "  250.00 in envelope ENV-17 and 84.50 from the bill reader into 1020"
On Error Resume Next
deposits.AddDeposit "Cash", CDate("3/3/2009 2:00:00 PM"), 1, "", 10
Echo "  a deposit into the cash drawer:", Err.Description
Err.Clear
deposits.AddDeposit "CHECKING-ACCOUNT-2", CDate("3/3/2009 2:00:00 PM"), 1, "", 10
Echo "  a deposit into an account of 18 characters:", Err.Description
On Error GoTo 0

' Head office's copy of the station: the open shift first (so that the
' deposits find it there), then the shift's deposits, carried twice: the
' second import replaces what the first wrote.
Set office = CreateObject("Ledgrin.Station")
Set office.DriveOverrides = overrider
office.OpenStation Arg(1), CInt(Arg(2))
Set sequence = station.CreateObject("Ledgrin.Sequence")
Set officeSequence = office.CreateObject("Ledgrin.Sequence")
officeSequence.XMLText = sequence.XMLText
text = deposits.XMLText
Echo "Carried", Len(text), "characters of deposits to head office, twice"
Set officeDeposits = office.CreateObject("Ledgrin.Deposits")
officeDeposits.XMLText = text
officeDeposits.XMLText = text

' The registers' totals of poll 12 of register 1: counts and the period.
Set pos = station.CreateObject("Ledgrin.POSData")
pos.RegisterNumber = 1
pos.PollerSequenceNumber = 12
pos.DeleteCurrentTotals
pos.Create "MerchSalesCount", ""
pos.Amount = 57
pos.Create "VoidsCount", ""
pos.Amount = 2
pos.Create "PeriodBeginDateTime", ""
pos.Amount = CDate("3/3/2009 6:00:00 AM")
pos.Create "PeriodEndDateTime", ""
pos.Amount = CDate("3/3/2009 2:00:00 PM")
Echo "Register 1, poll 12 of shift", pos.Seq & ":"
more = pos.MoveFirst
Do While more
  ' The period's two totals hold date-times.
  amount = pos.Amount
  If pos.DescriptionType(pos.Type) >= 180 Then amount = CDate(amount)
  Echo "  " & pos.TypeReadableDescription(pos.DescriptionType(pos.Type)) & ":", amount
  more = pos.MoveNext
Loop
found = pos.FindByBeginEndDateTime(CDate("3/3/2009 6:00:00 AM"), "3/3/2009 2:00:00 PM")
Echo "  the period 6:00 AM to 2:00 PM is stored:", found
pos.CloseStation

' What a promotion sold in the same poll.
Set promotions = station.CreateObject("Ledgrin.PromotionData")
promotions.PollerSequenceNumber = 12
promotions.DeleteCurrentTotals
promotions.Create "2FOR3-COLA"
promotions.Quantity = 6
promotions.Discount = 1.5
promotions.ExtendedList = 7.74
found = promotions.FindFirst("2for3-cola")
Echo "Promotion", promotions.PromotionID, "sold", promotions.Quantity, "for", FormatNumber(promotions.ExtendedList, 2), _
     "less", FormatNumber(promotions.Discount, 2)
promotions.CloseStation

' An employee's hours, posted twice: the period is stored once.
Set payroll = station.CreateObject("Ledgrin.Payroll")
payroll.AddPayroll "E100", CDate("3/3/2009 6:00:00 AM"), CDate("3/3/2009 2:00:00 PM")
payroll.AddPayroll "E100", CDate("3/3/2009 6:00:00 AM"), CDate("3/3/2009 2:00:00 PM")
Echo "Hours of E100 posted: 6:00 AM to 2:00 PM"
payroll.CloseStation

' What head office's copy holds of the shift's deposits.
found = officeSequence.FindDateTime(CDate("3/3/2009 6:00:00 AM"))
officeDeposits.XMLOption("Seq") = officeSequence.GetFieldValue("seq_no")
text = officeDeposits.XMLText
at = InStr(text, "<DEPOSITS>")
If at > 0 Then
  Echo "Head office's deposits of the shift:", Mid(text, at, InStr(text, "</DEPOSITS>") + 11 - at)
Else
  Echo "Head office holds no deposits of the shift"
End If

officeDeposits.CloseStation
officeSequence.CloseStation
office.CloseStation
sequence.CloseStation
deposits.CloseStation
station.CloseStation
