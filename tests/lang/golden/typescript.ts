// Departures of one ferry line.
import { format } from "./time";

export interface Departure {
  minute: number;
  pier: string;
}

/* The first later departure, if any. */
export function next(deps: readonly Departure[], now: number): Departure | undefined {
  return deps.find((d) => d.minute > now);
}

export class Timetable<T extends Departure = Departure> {
  private readonly deps: T[] = [];
  constructor(public readonly line: number) {}
  describe(): string { return `line ${this.line}: ${this.deps.length} departures`; }
}
