// Highlights the next departure in the table.
const departures = ["06:10", "07:45", '09:30'];

/* Returns the index of the first later time,
   or -1 when there is none. */
function nextDeparture(now) {
  for (let i = 0; i < departures.length; i++) {
    if (departures[i] > now) return i;
  }
  return -1;
}

document.addEventListener("DOMContentLoaded", async () => {
  const n = nextDeparture(new Date().toTimeString().slice(0, 5));
  if (n >= 0 && typeof n === "number") console.log(`next: ${n}`, 0x10, 3.5e2);
});
