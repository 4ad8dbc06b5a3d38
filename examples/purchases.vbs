' What a station buys, as the back office posts it: Harbor Fuel's delivery
' into both tanks (freight charged on each, sales tax on the fuel, a
' surcharge as additional cost, paid by check); the next delivery as the
' vendor's invoice file sends it, through the fuel-invoice builder with a map
' of the vendor's product codes to the tanks (the difference to the vendor's
' total becomes additional cost); and a snack vendor paid out of the till
' for a repair, a box of chips and two gift boxes bought as their
' components. Each is totalled and closed; then what the books hold.
' Arguments: the setup database, the station number, and the local folder
' that stands for C:\VORN\ in the stored paths.
Dim overrider, station, delivery, builder, map, paidouts, id, total

Set overrider = CreateObject("Wirrow.DriveOverrider")
overrider.Add "C:\VORN\", Arg(2)
Set station = CreateObject("Ledgrin.Station")
Set station.DriveOverrides = overrider
station.OpenStation Arg(0), CInt(Arg(1))

' ---- A fuel delivery by hand ----
Set delivery = station.CreateObject("Ledgrin.FuelDelivery")
station.BeginTrans
' Invoice number, date, vendor (its terms give the due date, and it is paid
' on the gross volume), print a check.
delivery.CreateFuelDeliveryInvoice "HF-88120", CDate("3/3/2009 7:15:00 AM"), "HARBORFUEL", False
id = delivery.ID
' Tank, gross and net volume, unit cost.
delivery.AddProductPurchase 1, 8000, 7968, 2.145
delivery.AddProductPurchase 2, 3000, 2988, 2.355
Echo "Delivery", id, "into tanks 1 and 2:", FormatNumber(delivery.Total, 2), "with freight"
delivery.AddSalesTax "2310", 0.0225
delivery.AddAdditionalCost 25
Echo "  with sales tax and a 25.00 surcharge:", FormatNumber(delivery.Total, 2)
delivery.AddPayment "1020", delivery.Total, "5120"
delivery.CloseInvoice
station.CommitTrans

' ---- The next delivery through the builder ----
Set map = CreateObject("ZovStringMap.StringMapper")
map.Add "UNL87", "1"
map.Add "PRE91", "2"
Set builder = station.CreateObject("Ledgrin.FuelInvoiceBuilder")
builder.SetStringMapper map
builder.Vendor = "HARBORFUEL"
builder.AddSalesTax "2310", 0.0225

Sub Detail(product, gross, net, cost)
  If builder.Create("Detail") Then
    builder.AddValue "product_id", product
    builder.AddValue "gross", gross
    builder.AddValue "net", net
    builder.AddValue "unit_cost", cost
    builder.Done
  End If
End Sub

station.BeginTrans
If builder.Create("Invoice") Then
  builder.AddValue "invoice_id", "HF-88187"
  builder.AddValue "invoice_date", "3/3/2009 3:40:00 PM"
  builder.AddValue "total_due", "19950.00"
  Detail "UNL87", "6500", "6474", "2.1390"
  Detail "PRE91", "2000", "1992", "2.3490"
  Detail "WASHER FLUID", "12", "12", "1.10"
  builder.Done
End If
station.CommitTrans
Echo "Delivery HF-88187 posted by the builder (its washer fluid has no tank)"
builder.Close

' ---- A paid-out ----
Set paidouts = station.CreateObject("Ledgrin.Paidouts")
paidouts.ExpandLinkedItems = True
station.BeginTrans
' Invoice number, date, due date, vendor (it prints checks), reference, remark.
paidouts.CreateInvoice3 "SN-2231", CDate("3/3/2009 10:20:00 AM"), CDate("3/31/2009"), "SNACKCO", "T-17", _
                        "Paid from the till"
id = paidouts.ID
paidouts.AddExpense "6020", 45
' Item (its UPC or id), pack size, quantity, unit cost.
paidouts.AddItemPurchase "028400090858", 1, 30, 0.64
paidouts.AddItemPurchase "GIFTBOX", 1, 2, 2.1
total = paidouts.Total
Echo "Paid-out", id, "to SNACKCO:", FormatNumber(total, 2), "(a repair, chips at 0.64, two gift boxes)"
paidouts.AddPayment "1010", total, ""
paidouts.TotalInvoice
paidouts.CloseInvoice True
station.CommitTrans

' A member out of order says what is missing.
On Error Resume Next
paidouts.CloseInvoice True
Echo "Closing it again:", Err.Description
On Error GoTo 0

paidouts.CloseStation
delivery.CloseStation
station.CloseStation
