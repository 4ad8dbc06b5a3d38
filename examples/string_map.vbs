' Fills a value map as a client does before handing it to a builder: the
' outside system's codes on the left, the station's own on the right.
Dim map, grades, keys, values, i
Set map = CreateObject("ZovStringMap.StringMapper")
map.Add "001", "1"
map.Add "002", "2"
map.Add "003", "3"
' A code may have more than one translation; Lookup gives the first.
map.Add "001", "11"

Echo "001 ->", map.Lookup("001")
Echo "004 -> [" & map.Lookup("004") & "] (no pair)"
grades = map.LookupAll("001")
For i = 0 To UBound(grades)
  Echo "translation", i + 1, "of 001:", grades(i)
Next

map.GetAll keys, values
For i = 0 To UBound(keys)
  Echo keys(i), "=", values(i)
Next

map.Clear
Echo "after Clear:", UBound(map.LookupAll("001")) + 1, "translations of 001"
