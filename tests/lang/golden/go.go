// Package timetable keeps the departures of a ferry line.
package timetable

import (
	"fmt"
	"sort"
)

/* Departure is one crossing. */
type Departure struct {
	Minute int
	Pier   string
}

func Next(deps []Departure, now int) (Departure, error) {
	sort.Slice(deps, func(i, j int) bool { return deps[i].Minute < deps[j].Minute })
	for _, d := range deps {
		if d.Minute > now {
			return d, nil
		}
	}
	return Departure{}, fmt.Errorf("no departure after %d", now)
}
