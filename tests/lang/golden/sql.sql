-- Departures of the harbour ferries
CREATE TABLE departure (
    id      INTEGER PRIMARY KEY,
    pier    VARCHAR(40) NOT NULL,
    minute  INTEGER CHECK (minute BETWEEN 0 AND 1439),
    fare    DECIMAL(5, 2) DEFAULT 4.50
);

/* The next three departures from Pier 3 */
SELECT pier, minute, fare
  FROM departure
 WHERE pier = 'Pier 3' AND minute > 420
 ORDER BY minute
 LIMIT 3;
