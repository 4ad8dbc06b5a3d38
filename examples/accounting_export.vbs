' The books of a period handed to outside accounting products: each of the
' six accounting readers walks the station's period into a trace builder,
' which writes down every element and value it receives (an accounting
' product's importer would receive the same calls). Then what a client
' sees when things go wrong: a null builder, a builder that fails part-way
' and a reader that was never opened.
' Arguments: the setup database, the station number, the local folder that
' stands for C:\VORN\ in the stored paths, and the period's first and last
' moment (both included, to the second).
Dim overrider, station, trace, reader, first, last

Set overrider = CreateObject("Wirrow.DriveOverrider")
overrider.Add "C:\VORN\", Arg(2)
Set station = CreateObject("Ledgrin.Station")
Set station.DriveOverrides = overrider
station.OpenStation Arg(0), CInt(Arg(1))
first = CDate(Arg(3))
last = CDate(Arg(4))
Set trace = CreateObject("ZovTrace.Builder")

' A reader by ProgID, opened on the station over the period.
Function OpenReader(progId)
  Set OpenReader = CreateObject(progId)
  OpenReader.Open station
  OpenReader.BeginDate = first
  OpenReader.EndDate = last
End Function

Sub Show(heading, reader)
  trace.Clear
  reader.Build trace
  Echo "== " & heading & " (" & TypeName(reader) & ")"
  Echo trace.Text
End Sub

Set reader = OpenReader("Ledgrin.APInvoices")
reader.VarianceAccount = "6999"
Show "Vendor invoices paid through A/P, by invoice", reader
Set reader = OpenReader("Ledgrin.ARInvoices")
reader.VarianceAccount = "6999"
reader.DefaultChargesaleAR = "1250"
trace.DateOrder = True
Show "Charge sales with taxes and department lines, by date", reader
trace.DateOrder = False
Show "Collections with the charges they pay", OpenReader("Ledgrin.ARPayments")
Show "Collections below zero as BusinessWorks invoices", OpenReader("Ledgrin.BusinessWorksNegativeARPaymentsReader")
Set reader = OpenReader("Ledgrin.QuickBooksNegativeARPaymentsReader")
reader.DefaultChargesaleAR = "1250"
Show "Collections below zero as QuickBooks invoices", reader
Show "Charge sales below zero as QuickBooks collections", OpenReader("Ledgrin.QuickBooksNegativeARInvoicesReader")

Echo "== When things go wrong"
Set reader = OpenReader("Ledgrin.ARInvoices")
On Error Resume Next
reader.Build Nothing
Echo "A null builder:", Hex(Err.Number), Err.Description
Err.Clear
trace.Clear
trace.FailAt = 3
reader.Build trace
Echo "A builder failing at its third call:", Hex(Err.Number), Err.Description
Echo "  it had received:", Replace(trace.Text, vbLf, " | ")
Err.Clear
trace.FailAt = 0
CreateObject("Ledgrin.APInvoices").Build trace
Echo "A reader never opened:", Hex(Err.Number), Err.Description
On Error GoTo 0
