using System;
using System.Collections.Generic;

namespace Harbour
{
    /// <summary>A ferry departure.</summary>
    public sealed class Departure
    {
        private readonly List<string> stops = new List<string>();
        public int Minutes { get; set; } = 45;

        public override string ToString() => $"{Minutes} min, {stops.Count} stops";

        /* Not used yet. */
        public static bool TryParse(string s, out Departure d)
        {
            d = null;
            return s != null && s.Length > 0 && s[0] != '#';
        }
    }
}
