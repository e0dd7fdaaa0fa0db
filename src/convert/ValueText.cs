// The text forms in which decimal, date-time, Guid and TimeSpan values cross.
using System;
using System.Globalization;

namespace DotNetFrameworkInvokerNS
{
    internal static class ValueText
    {
        public const string DateTimePattern = "yyyy-MM-dd HH:mm:ss";

        // White space, a leading or trailing sign, a point and thousands
        // separators; no exponent, parentheses or currency symbol.
        public static decimal ParseDecimal(string text)
        {
            return decimal.Parse(text, NumberStyles.Number, CultureInfo.InvariantCulture);
        }

        // Keeps the value's own scale: 1.50 stays "1.50".
        public static string FormatDecimal(decimal value)
        {
            return value.ToString(CultureInfo.InvariantCulture);
        }

        // Host date, time and datetime texts alike need the full pattern.
        public static DateTime ParseDateTime(string text)
        {
            return DateTime.ParseExact(text, DateTimePattern, CultureInfo.InvariantCulture);
        }

        // Written as it is read: the invariant culture's Gregorian calendar and
        // ':' separator, whatever the user's locale, so that a text survives a
        // round trip. Fractions of a second are dropped.
        public static string FormatDateTime(DateTime value)
        {
            return value.ToString(DateTimePattern, CultureInfo.InvariantCulture);
        }

        // Guids cross as 32 hexadecimal digits in five groups
        // (xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx), read in either case.
        public const string GuidFormat = "D";

        // Time spans cross in the constant form [-][d.]hh:mm:ss[.fffffff],
        // which no culture changes.
        public const string TimeSpanFormat = "c";

        public static Guid ParseGuid(string text)
        {
            return Guid.ParseExact(text, GuidFormat);
        }

        public static string FormatGuid(Guid value)
        {
            return value.ToString(GuidFormat);
        }

        public static TimeSpan ParseTimeSpan(string text)
        {
            return TimeSpan.ParseExact(text, TimeSpanFormat, CultureInfo.InvariantCulture);
        }

        public static string FormatTimeSpan(TimeSpan value)
        {
            return value.ToString(TimeSpanFormat, CultureInfo.InvariantCulture);
        }
    }
}
