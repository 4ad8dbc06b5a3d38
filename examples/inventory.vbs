' The inventory of a station: adds an item, finds it by id and by UPC,
' counts it, lists the components of a kit, shows where its changes were
' recorded, and carries the inventory to head office's copy of the books as
' the ZOVDATA document.
' Arguments: the setup database, head office's setup database, the station
' number, and the local folder that stands for C:\VORN\ in the stored paths.
Dim overrider, station, inventory, links, history, office, officeInventory, text, more, found

Set overrider = CreateObject("Wirrow.DriveOverrider")
overrider.Add "C:\VORN\", Arg(3)

Set station = CreateObject("Ledgrin.Station")
Set station.DriveOverrides = overrider
station.OpenStation Arg(0), CInt(Arg(2))

Set inventory = station.CreateObject("Ledgrin.Inventory")
inventory.UserName = "Demo"
inventory.Source = "inventory.vbs"

' Id, pack size, UPC, UPC pack size, list, cost, department, subdepartment,
' description.
inventory.AddInvItem "TRAILMIX", 1, "071234500019", 1, 4.49, 2.1, 14, 2, "Trail mix 8 oz"
If inventory.FindID("TRAILMIX", 1) Then
  Echo "Found TRAILMIX by id:", inventory.GetFieldValue("description"), "at", inventory.UnitList
End If
If inventory.FindUPC("071234500019", 1) Then Echo "Found UPC 071234500019:", inventory.GetFieldValue("id")
If Not inventory.FindID("trail'mix", 1) Then Echo "No item trail'mix"

Echo "TRAILMIX on hand when added:", inventory.QtyOnHand
inventory.QtyOnHand = 24
Echo "TRAILMIX on hand after counting 24:", inventory.QtyOnHand
inventory.AdjustQtyOnHand -2
Echo "TRAILMIX on hand after 2 were damaged:", inventory.QtyOnHand
inventory.UnitList = 4.79
inventory.UnitList = 4.79
Echo "TRAILMIX now sells at", inventory.UnitList

If inventory.FindID("COLA12", 1) Then
  Echo "COLA12 on hand (48 bought in cases, 5 sold):", inventory.QtyOnHand
End If

' The kit's components.
Set links = station.CreateObject("Ledgrin.InventoryLinks")
Echo "GIFTBOX is made of:"
found = links.FindFirstMasterID("GIFTBOX", 1)
Do While found
  If inventory.FindID(links.GetFieldValue("linked_inv_id"), links.GetFieldValue("linked_pack_size")) Then
    Echo " ", links.GetFieldValue("qty"), "x", inventory.GetFieldValue("id"), "-", _
         inventory.GetFieldValue("description"), "(" & inventory.QtyOnHand, "on hand)"
  End If
  found = links.FindNextMasterID("GIFTBOX", 1)
Loop

' The change sets the inventory's changes went into.
Set history = station.CreateObject("Ledgrin.InventoryHistory")
more = history.MoveFirst
Do While more
  Echo "Change set", history.GetFieldValue("inv_history_id"), "of shift", history.GetFieldValue("seq_no"), _
       "by", history.GetFieldValue("user_name"), "from", history.GetFieldValue("source")
  more = history.MoveNext
Loop

' Head office reads the station's inventory into its copy of the books.
text = inventory.XMLText
Echo "The inventory as ZOVDATA holds", Len(text), "characters"
Set office = CreateObject("Ledgrin.Station")
Set office.DriveOverrides = overrider
office.OpenStation Arg(1), CInt(Arg(2))
Set officeInventory = office.CreateObject("Ledgrin.Inventory")
If Not officeInventory.FindID("TRAILMIX", 1) Then Echo "Head office does not know TRAILMIX yet"
officeInventory.XMLText = text
If officeInventory.FindID("TRAILMIX", 1) Then
  Echo "Head office now has TRAILMIX:", officeInventory.GetFieldValue("description"), "at", _
       officeInventory.UnitList, "flag", officeInventory.ChangeFlag
End If
If officeInventory.FindID("GIFTBOX", 1) Then
  Echo "Head office has GIFTBOX with", officeInventory.GetFieldValue("description")
End If

officeInventory.CloseStation
history.CloseStation
links.CloseStation
inventory.CloseStation
office.CloseStation
station.CloseStation
