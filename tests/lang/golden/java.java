package org.example.harbour;

import java.util.ArrayList;
import java.util.List;

/**
 * Keeps the departures of one ferry line.
 */
public class Timetable {
    private final List<Integer> minutes = new ArrayList<>();
    private static final long MAX = 1440L;

    @Override
    public String toString() {
        return "Timetable[" + minutes.size() + "]"; // for logs
    }

    public boolean add(int minute) {
        if (minute < 0 || minute >= MAX) throw new IllegalArgumentException("minute " + minute);
        return minutes.add(minute);
    }
}
