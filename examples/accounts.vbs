' The station's chart of accounts and tax setup as a back-office client
' reads it: each department's included tax and cost for a list amount, the
' current assets, expenses and liabilities, the departments and accounts
' carried to head office's copy of the station as ZOVDATA, then the
' employees, subdepartments, sales taxes and each tax group's taxes.
' Arguments: the setup database, head office's setup database (which keeps
' its own copy of the station's books), the station number, a list amount,
' and the local folder that stands for C:\VORN\ in the stored paths.
Dim overrider, station, office, amount, departments, more, dept, lists, names, i, list, sequence, shift
Dim officeSequence, officeList, employees, subdepartments, taxes, groups, groupTaxes, found, text, at

Set overrider = CreateObject("Wirrow.DriveOverrider")
overrider.Add "C:\VORN\", Arg(4)
Set station = CreateObject("Ledgrin.Station")
Set station.DriveOverrides = overrider
station.OpenStation Arg(0), CInt(Arg(2))
amount = CDbl(Arg(3))

' Each department's share of tax in a price of the amount (a unit sold),
' and the cost its margin gives.
Set departments = station.CreateObject("Ledgrin.Departments")
Echo "Departments of station", station.Station, "for a list amount of", amount & ":"
more = departments.MoveFirst
Do While more
  dept = departments.GetFieldValue("dept_no")
  If departments.FindFirst(dept) Then
    Echo "  dept", dept, departments.GetFieldValue("name"), "(taxes " & departments.GetFieldValue("added_included") & _
         ", margin " & departments.GetFieldValue("margin") & "%): included tax", _
         departments.GetIncludedTaxAmount2(amount, 1), "cost", departments.GetCostAmount(amount)
  End If
  more = departments.MoveNext
Loop

' The three account lists, each in its own order.
lists = Array("Ledgrin.CurrentAssets", "Ledgrin.Expenses", "Ledgrin.Liabilities")
names = Array("Current assets", "Expenses", "Liabilities")
For i = 0 To 2
  Set list = station.CreateObject(lists(i))
  Echo names(i) & ":"
  more = list.MoveFirst
  Do While more
    Echo "  account", list.GetFieldValue("account_no"), list.GetFieldValue("name"), "type", list.GetFieldValue("type")
    more = list.MoveNext
  Loop
  list.CloseStation
Next

' Head office's copy of the station: the open shift first (so that its
' totals have a shift to go to), then the departments and the accounts.
Set office = CreateObject("Ledgrin.Station")
Set office.DriveOverrides = overrider
office.OpenStation Arg(1), CInt(Arg(2))
Set sequence = station.CreateObject("Ledgrin.Sequence")
Set officeSequence = office.CreateObject("Ledgrin.Sequence")
officeSequence.XMLText = sequence.XMLText
text = departments.XMLText
Echo "Carried", Len(text), "characters of departments to head office"
Set officeList = office.CreateObject("Ledgrin.Departments")
officeList.XMLText = text
Echo "Head office's departments:"
more = officeList.MoveFirst
Do While more
  Echo "  dept", officeList.GetFieldValue("dept_no"), officeList.GetFieldValue("name"), _
       "taxes", officeList.GetFieldValue("added_included"), "group", officeList.GetFieldValue("group_no")
  more = officeList.MoveNext
Loop
officeList.ClearXMLOptions
officeList.XMLOption("Setup") = "No"
shift = officeList.XMLText
at = InStr(shift, "<DEPARTMENTS>")
Echo "Head office's department totals of the shift:", Mid(shift, at, InStr(shift, "</SHIFTDATA>") - at)
officeList.CloseStation
For i = 0 To 2
  Set list = station.CreateObject(lists(i))
  Set officeList = office.CreateObject(lists(i))
  officeList.XMLText = list.XMLText
  Echo "Head office's", LCase(names(i)) & ":"
  more = officeList.MoveFirst
  Do While more
    Echo "  account", officeList.GetFieldValue("account_no"), officeList.GetFieldValue("name")
    more = officeList.MoveNext
  Loop
  officeList.XMLOption("Setup") = "No"
  shift = officeList.XMLText
  at = InStr(shift, "</BEGYEARSTARTDATETIME>") + 23
  Echo "  totals:", Mid(shift, at, InStr(shift, "</SHIFTDATA>") - at)
  officeList.CloseStation
  list.CloseStation
Next
officeSequence.CloseStation
office.CloseStation

' The employees are the corporation's.
Set employees = station.CreateObject("Ledgrin.Employees")
Echo "Employees:"
more = employees.MoveFirst
Do While more
  Echo "  " & employees.GetFieldValue("contact_id"), "[" & employees.GetFieldValue("name") & "]"
  more = employees.MoveNext
Loop

' Subdepartments, also those only an inventory item uses.
Set subdepartments = station.CreateObject("Ledgrin.Subdepartments")
Echo "Subdepartments:"
more = subdepartments.MoveFirst
Do While more
  Echo "  " & subdepartments.GetFieldValue("dept_subdept"), "[" & subdepartments.GetFieldValue("dept_subdept_name") & "]"
  more = subdepartments.MoveNext
Loop

Set taxes = station.CreateObject("Ledgrin.Taxes")
Echo "Sales taxes:"
more = taxes.MoveFirst
Do While more
  Echo "  tax", taxes.GetFieldValue("tax_no"), taxes.GetFieldValue("description"), "rate", _
       taxes.GetFieldValue("tax_rate"), "per unit", taxes.GetFieldValue("amount"), "account", _
       taxes.GetFieldValue("account_no")
  more = taxes.MoveNext
Loop

' Each tax group with its taxes.
Set groups = station.CreateObject("Ledgrin.TaxGroups")
Set groupTaxes = station.CreateObject("Ledgrin.TaxGroupTaxes")
Echo "Tax groups:"
more = groups.MoveFirst
Do While more
  Echo "  group", groups.TaxGroupID, groups.Description
  found = groupTaxes.FindFirst(groups.TaxGroupID)
  Do While found
    If IsNull(groupTaxes.TaxID) Then
      Echo "    no taxes"
    Else
      Echo "    tax", groupTaxes.TaxID, groupTaxes.TaxDescription, "rate", groupTaxes.TaxRate, "account", groupTaxes.Account
    End If
    found = groupTaxes.FindNext(groups.TaxGroupID)
  Loop
  more = groups.MoveNext
Loop

groupTaxes.CloseStation
groups.CloseStation
taxes.CloseStation
subdepartments.CloseStation
employees.CloseStation
sequence.CloseStation
departments.CloseStation
station.CloseStation
