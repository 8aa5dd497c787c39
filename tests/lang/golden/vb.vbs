' Prints the departures of the day
Option Explicit

Dim times, i, msg
times = Array("06:10", "07:45", "09:30")

Function NextDeparture(now)
    NextDeparture = -1
    For i = 0 To UBound(times)
        If times(i) > now Then
            NextDeparture = i
            Exit Function
        End If
    Next
End Function

msg = "next: " & NextDeparture("07:00") ' index
WScript.Echo msg
