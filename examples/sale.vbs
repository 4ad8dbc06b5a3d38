' A sale as the back office posts it: a taxable sale for a charge customer,
' with two cans found by the UPC on the can, a snack gift box (its
' components are written for it and carry its price), a car wash as a
' department line and an oil change from the service list; totalled by
' department, taxed, paid in cash and closed into the station's open shift,
' all in one transaction. Then what the books hold of it.
' Arguments: the setup database, the station number, and the local folder
' that stands for C:\VORN\ in the stored paths.
Dim overrider, station, sales, id, more, dept, list, cost, total, paid

Set overrider = CreateObject("Wirrow.DriveOverrider")
overrider.Add "C:\VORN\", Arg(2)
Set station = CreateObject("Ledgrin.Station")
Set station.DriveOverrides = overrider
station.OpenStation Arg(0), CInt(Arg(1))

Set sales = station.CreateObject("Ledgrin.Sales")
Echo "Sales of station", sales.Station, "are closed into shift", sales.SeqNumber

station.BeginTrans
' Customer C1001 (the books give the name), reference, dates in and out,
' taxable, no tax override, posted as a sale ("S").
sales.CreateSale "C1001", "", "INV-5001", CDate("3/3/2009 9:40:00 AM"), CDate("3/3/2009 10:05:00 AM"), _
                 True, False, "S"
id = sales.SaleID
Echo "Sale", id, "for customer C1001"
' Item (its UPC or id), pack size, quantity, unit price, discount.
sales.AddItemSale "049000000443", 1, 2, 1.29, 0
Echo "  2 cans of cola by their UPC at 1.29"
sales.AddItemSale "GIFTBOX", 1, 1, 5.99, 0
Echo "  a snack gift box at 5.99 (two cans, chips and a chocolate bar)"
' Department and amount.
sales.AddDepartmentSale 5, 8
Echo "  a car wash, department 5, for 8.00"
' Service, quantity, price, discount.
sales.AddLaborSale "OIL", 1, 29.95, 5
Echo "  an oil change at 29.95 less 5.00"
sales.TotalSaleLineItems
sales.TotalSalesTax

Echo "Department totals as stored for the sale (department, list, cost):"
more = sales.MoveFirstDeptTotal
Do While more
  cost = sales.GetDepartmentTotals(dept, list)
  Echo " ", dept, FormatNumber(list, 2), FormatNumber(cost, 2)
  more = sales.MoveNextDeptTotal
Loop
total = sales.Total
Echo "Tax", FormatNumber(sales.TotalTax, 2), "- total", FormatNumber(total, 2)

' Paid in cash (payment kind 1); closed into the open shift.
sales.AddPayment 1, total
sales.CloseSale True
station.CommitTrans
Echo "Sale", id, "closed; the object now holds sale", sales.SaleID

' A member out of order says what is missing.
On Error Resume Next
sales.CloseSale True
Echo "Closing it again:", Err.Description
On Error GoTo 0

sales.CloseStation
station.CloseStation
