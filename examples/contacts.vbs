' The station's customers and vendors, item groups, redemptions and sort
' lists as a back-office client keeps them: adds a charge customer and a
' vendor, works out a vendor's due dates from its payment terms, carries
' the customers and vendors to head office's copy of the books as ZOVDATA,
' groups items for the point of sale, adds a redemption, and fills and
' clears a sort list.
' Arguments: the setup database, head office's setup database (which keeps
' its own copy of the station's books), the station number, and the local
' folder that stands for C:\VORN\ in the stored paths.
Dim overrider, station, customers, vendors, dates, i, text, office, officeCustomers, officeVendors
Dim groups, members, group, more, redemptions, number, sorting, count

Set overrider = CreateObject("Wirrow.DriveOverrider")
overrider.Add "C:\VORN\", Arg(3)
Set station = CreateObject("Ledgrin.Station")
Set station.DriveOverrides = overrider
station.OpenStation Arg(0), CInt(Arg(2))

' A charge customer: id, title, first and last name; then where to find
' them, and the terms that let them charge.
Set customers = station.CreateObject("Ledgrin.Customers")
customers.Add "c2001", "Mrs", "Maria", "Lopez"
customers.SetLocation "14 Pier Road", "Harbor City", "CA", "90710-1234", "(310) 555-0142", ""
customers.Remark = "Fleet account"
customers.CanCharge = True
If customers.FindID("C2001") Then
  Echo "Customer", customers.GetFieldValue("contact_id") & ":", customers.GetFieldValue("contact_name"), _
       customers.GetFieldValue("company_name"), "at", customers.GetFieldValue("add1") & ",", _
       customers.GetFieldValue("city1"), customers.GetFieldValue("zip1"), "phone", customers.GetFieldValue("ph1")
  Echo "  may charge:", customers.CanCharge, "credits linked:", customers.AutoLinkCredits, _
       "statements a month:", customers.GetFieldValue("statements_per_month")
End If
If Not customers.FindID("NOBODY") Then Echo "No customer NOBODY"

' A vendor, and the due dates the beverage vendor's terms give (the 10th
' or the 25th) and the snack supplier's (the end of the next month).
Set vendors = station.CreateObject("Ledgrin.Vendors")
vendors.Add "icehouse", "Harbor Ice House"
vendors.SetLocation "3 Cold St", "Harbor City", "CA", "90710", "310-555-0177", "4"
Echo "Vendor", vendors.GetFieldValue("contact_id") & ":", vendors.GetFieldValue("company_name"), _
     "account", vendors.GetFieldValue("account_no")
dates = Array("3/5/2009", "3/20/2009", "3/28/2009", "12/28/2009")
If vendors.FindID("BEVCO") Then
  Echo vendors.GetFieldValue("company_name"), "(pays on the", vendors.GetFieldValue("days"), "or the", _
       vendors.GetFieldValue("days2") & "):"
  For i = 0 To 3
    Echo "  invoice of", dates(i), "is due", vendors.GetDueDate(CDate(dates(i)))
  Next
End If
If vendors.FindID("SNACKCO") Then
  Echo vendors.GetFieldValue("company_name"), "(end of next month, check printed:", vendors.PrintCheck & "):"
  For i = 0 To 3
    Echo "  invoice of", dates(i), "is due", vendors.GetDueDate(CDate(dates(i)))
  Next
End If

' Head office reads the station's customers and vendors into its copy.
Set office = CreateObject("Ledgrin.Station")
Set office.DriveOverrides = overrider
office.OpenStation Arg(1), CInt(Arg(2))
Set officeCustomers = office.CreateObject("Ledgrin.Customers")
Set officeVendors = office.CreateObject("Ledgrin.Vendors")
If Not officeCustomers.FindID("C2001") Then Echo "Head office does not know customer C2001 yet"
text = customers.XMLText
Echo "The customers as ZOVDATA hold", Len(text), "characters"
officeCustomers.XMLText = text
officeVendors.XMLText = vendors.XMLText
If officeCustomers.FindID("C2001") Then
  Echo "Head office now has customer C2001:", officeCustomers.GetFieldValue("contact_name"), _
       officeCustomers.GetFieldValue("company_name"), "may charge:", officeCustomers.CanCharge
End If
more = officeVendors.MoveFirst
Do While more
  Echo "Head office's vendor", officeVendors.GetFieldValue("contact_id"), officeVendors.GetFieldValue("company_name"), _
       "account", officeVendors.GetFieldValue("account_no")
  more = officeVendors.MoveNext
Loop

' Item groups for the point of sale, and the groups of an item.
Set groups = station.CreateObject("Ledgrin.ItemGroup")
groups.Create "COLAS", "Cola drinks"
groups.Create "SNACKDEAL", "Snack and a drink"
Set members = station.CreateObject("Ledgrin.ItemGroupItems")
members.AddItem "COLAS", "COLA12", 1
members.AddItem "COLAS", "COLA12", 24
members.AddItem "SNACKDEAL", "CHIPS", 1
members.AddItem "SNACKDEAL", "COLA12", 1
more = groups.MoveFirst
Do While more
  Echo "Item group", groups.ItemGroupID, "-", groups.Description
  more = groups.MoveNext
Loop
Echo "COLA12 (a can) is in:"
group = members.FindItemGroup("COLA12", 1)
Do While group <> ""
  Echo " ", group
  group = members.FindNextItemGroup("COLA12", 1)
Loop
members.MappedItemGroups = "'SNACKDEAL'"
more = members.MoveFirst
Do While more
  Echo "  SNACKDEAL holds", members.GetFieldValue("id"), "pack", members.GetFieldValue("pack_size")
  more = members.MoveNext
Loop

' A redemption the cans carry.
Set redemptions = station.CreateObject("Ledgrin.Redemptions")
redemptions.AddRedemption "Can deposit", 0.05, "CANDEP"
number = redemptions.ID
Echo "Redemption", number, "of", redemptions.GetAmount(number), "on item", redemptions.GetLinkedID(number)

' A sort list: the order in which the shelf is counted, then cleared. Its
' id is kept to 16 characters, and Clear takes the id as it was given.
Set sorting = station.CreateObject("Ledgrin.InventorySorting")
sorting.AddItem "SHELF-COUNT-FRONT", 1, "CHIPS", 1
sorting.AddItem "SHELF-COUNT-FRONT", 2, "CANDY", 1
sorting.AddItem "SHELF-COUNT-FRONT", 3, "COLA12", 24
Echo "Sort list SHELF-COUNT-FRONT:"
count = 0
more = sorting.MoveFirst
Do While more
  Echo " ", sorting.GetFieldValue("sort_number"), sorting.GetFieldValue("id"), "pack", sorting.GetFieldValue("pack_size"), _
       "in", sorting.GetFieldValue("inv_sorting_id")
  count = count + 1
  more = sorting.MoveNext
Loop
sorting.Clear "SHELF-COUNT-FRONT"
count = 0
more = sorting.MoveFirst
Do While more
  count = count + 1
  more = sorting.MoveNext
Loop
Echo "After Clear the sort lists hold", count, "rows"

sorting.CloseStation
redemptions.CloseStation
members.CloseStation
groups.CloseStation
officeVendors.CloseStation
officeCustomers.CloseStation
office.CloseStation
vendors.CloseStation
customers.CloseStation
station.CloseStation
