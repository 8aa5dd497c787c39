#!/usr/bin/env python3
"""Prints the next departures of a ferry line."""
import sys
from datetime import datetime

DEPARTURES = ["06:10", "07:45", '09:30']


class Timetable:
    def __init__(self, times=None):
        self.times = sorted(times or DEPARTURES)

    def next(self, now: str) -> str | None:
        # the first later time, if any
        return next((t for t in self.times if t > now), None)


if __name__ == "__main__":
    print(Timetable().next(datetime.now().strftime("%H:%M")), 0x1F, 2.5e3, file=sys.stderr)
