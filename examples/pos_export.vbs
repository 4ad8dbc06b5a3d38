' The point of sale's and payroll's exports: the station's item lists and
' promotions sent to a recording builder twice (the second build finds
' nothing changed), the tanks' stock of the closed shifts, an employee's
' hours and commissions, and the payroll checks fetched through the
' accounting utility (a stand-in here), one run that fails and one whose
' utility never reports.
' Arguments: the setup database, the station number, the local folder that
' stands for C:\VORN\ in the stored paths, and the utility.
Dim overrider, station, trace, lists, promotions, products, payroll, bw, file, checks, check

Set overrider = CreateObject("Wirrow.DriveOverrider")
overrider.Add "C:\VORN\", Arg(2)
Set station = CreateObject("Ledgrin.Station")
Set station.DriveOverrides = overrider
station.OpenStation Arg(0), CInt(Arg(1))
Set trace = CreateObject("ZovTrace.Builder")

' Each reader's records, as the trace builder wrote them down.
Sub Show(heading, reader)
  trace.Clear
  reader.Build trace
  Echo heading
  Echo trace.Text
End Sub

' Item groups in use by a running promotion, and the inactive one to be
' deleted at the point of sale; the second build sends nothing.
Set lists = station.CreateObject("Ledgrin.ItemLists")
Show "Item lists:", lists
Show "Item lists again (nothing changed):", lists
Echo "Lists sent", lists.NumImported, "deleted", lists.NumDeleted

Set promotions = station.CreateObject("Ledgrin.Promotions")
Show "Promotions:", promotions
Show "Promotions again (nothing changed):", promotions

' The tanks of the two closed shifts: a tank whose stock did not move is
' not sent again.
Set products = station.CreateObject("Ledgrin.ProductData")
products.BeginDate = CDate("3/2/2009")
products.EndDate = CDate("3/2/2009 11:59:59 PM")
Show "Product data of 3/2/2009:", products

Set payroll = station.CreateObject("Ledgrin.PayrollReader")
payroll.BeginDate = CDate("3/2/2009")
payroll.EndDate = CDate("3/3/2009")
payroll.UseHoursWorked = 1
payroll.UseCommission = 1
Show "Hours and commissions of 3/2/2009:", payroll

' The accounting utility's payroll-checks export, read back as checks.
Set bw = CreateObject("Ledgrin.BWAccess")
bw.BWAccess = Arg(3)
bw.ProgramDir = "/opt/bw"
bw.Company = "ACME"
bw.BeginDate = CDate("1/15/2004")
bw.EndDate = CDate("1/31/2004")
file = bw.CreatePayrollChecksFile
checks = bw.ReadPayrollChecksFile(file)
Echo "Payroll checks:"
For Each check In checks
  Echo "  check", check.Number, "of", check.Date, "net", check.Net
Next

On Error Resume Next
bw.Company = "RESULT-3"
file = bw.CreatePayrollChecksFile
Echo "A run that reports 3:", Hex(Err.Number), Err.Description
Err.Clear
bw.Company = "RESULT-none"
file = bw.CreatePayrollChecksFile
Echo "A utility that ends without reporting:", Hex(Err.Number), Err.Description
On Error GoTo 0
station.CloseStation
