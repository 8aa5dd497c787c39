//! Departures of one ferry line.
use std::fmt;

/// One crossing.
#[derive(Debug, Clone, Copy, PartialEq)]
pub struct Departure {
    pub minute: u32,
}

impl fmt::Display for Departure {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(f, "{:02}:{:02}", self.minute / 60, self.minute % 60)
    }
}

/* The first later one. */
pub fn next(deps: &[Departure], now: u32) -> Option<&Departure> {
    deps.iter().find(|d| d.minute > now && d.minute < 1_440)
}
