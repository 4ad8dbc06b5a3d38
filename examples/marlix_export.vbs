' The station's books exported in the Marlix day-data vocabulary: the
' reader walks the demo station's setup and its shifts from 2 to 4 March
' 2009 with every process type on and sends them, element by element, to
' the trace builder, whose trace is printed: the two closed shifts of
' 2 March, not the open shift of 3 March. A builder that refuses "Period" gets nothing of the periods.
' Then the station's setup as an NAXML maintenance request, once whole and
' then, after one item was changed, for the changed items only, twice: the
' export clears the change flags of the items it sends.
' Arguments: the setup database, the station number, the local folder that
' stands for C:\VORN\ in the stored paths.
Dim overrider, station, reader, trace, kind, inventory, export, doc

Set overrider = CreateObject("Wirrow.DriveOverrider")
overrider.Add "C:\VORN\", Arg(2)
Set station = CreateObject("Ledgrin.Station")
Set station.DriveOverrides = overrider
station.OpenStation Arg(0), CInt(Arg(1))

Set reader = CreateObject("Ledgrin.MarlixReader")
reader.Open station
reader.BeginDateTime = DateSerial(2009, 3, 2)
reader.EndDateTime = DateSerial(2009, 3, 4)
For Each kind In Array("InventoryItems", "FuelGrades", "Sales", "Deposits", "FuelSales", "FuelInventory", _
                       "FuelDeliveries", "Purchases", "Payments", "MiscTotals")
  reader.ProcessType(kind) = "TRUE"
Next

Set trace = CreateObject("ZovTrace.Builder")
reader.Build trace
Echo "The setup and the closed shifts, as the builder received them:"
Echo trace.Text

' A builder that refuses the periods: each gets only its refused Create.
trace.Clear
trace.Refuse = "Period,Setup"
reader.Build trace
Echo "With Setup and Period refused:"
Echo trace.Text

' The NAXML maintenance request of the station's setup.
Set export = CreateObject("Ledgrin.ImportExport")
export.Open station
Set doc = export.ExportInventory(False, True)
Echo "The maintenance request:"
Echo doc.xml

Set inventory = station.CreateObject("Ledgrin.Inventory")
If inventory.FindUPC("028400090858", 1) Then inventory.ModifiedFlag = "1"
Echo "Changed items only:"
Echo export.ExportInventory(True, True).xml
Echo "Changed items only, asked again:"
Echo export.ExportInventory(True, True).xml

reader.CloseStation
export.CloseStation
station.CloseStation
