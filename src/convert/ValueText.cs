// The text forms in which strings, decimal, date-time, Guid and TimeSpan
// values cross.
using System;
using System.Collections.Generic;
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

        // Only the constant form: the platform's parse of it also takes
        // "1:00" (an hour), "1" (a day) and other short forms. A text of
        // another form raises FormatException; one of this form out of
        // range, the platform's OverflowException.
        public static TimeSpan ParseTimeSpan(string text)
        {
            if (!IsConstantTimeSpan(text))
                throw new FormatException(string.Format(CultureInfo.InvariantCulture,
                    "The text '{0}' is not a TimeSpan in the form [-][d.]hh:mm:ss[.fffffff].", text));
            return TimeSpan.ParseExact(text, TimeSpanFormat, CultureInfo.InvariantCulture);
        }

        // [-][d.]hh:mm:ss[.f...]: days of 1 to 8 digits, exactly two digits
        // each for hours, minutes and seconds, a fraction of 1 to 7 digits.
        private static bool IsConstantTimeSpan(string text)
        {
            if (text == null) return false;
            int i = 0, n = text.Length;
            if (i < n && text[i] == '-') i++;
            int start = i;
            while (i < n && IsDigit(text[i])) i++;
            int lead = i - start;
            if (i < n && text[i] == '.')
            {
                if (lead < 1 || lead > 8) return false;
                i++;
                start = i;
                while (i < n && IsDigit(text[i])) i++;
                lead = i - start;
            }
            if (lead != 2 || !TwoDigitsAfterColon(text, ref i) || !TwoDigitsAfterColon(text, ref i)) return false;
            if (i == n) return true;
            if (text[i] != '.') return false;
            start = ++i;
            while (i < n && IsDigit(text[i])) i++;
            return i == n && i - start >= 1 && i - start <= 7;
        }

        private static bool TwoDigitsAfterColon(string text, ref int i)
        {
            if (i + 3 > text.Length || text[i] != ':' || !IsDigit(text[i + 1]) || !IsDigit(text[i + 2])) return false;
            i += 3;
            return true;
        }

        private static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

        public static string FormatTimeSpan(TimeSpan value)
        {
            return value.ToString(TimeSpanFormat, CultureInfo.InvariantCulture);
        }

        // Each text form by its .NET type: Func<string, T> and Func<T, string>.
        private static readonly Dictionary<Type, Delegate> s_parsers = new Dictionary<Type, Delegate>
        {
            { typeof(string), (Func<string, string>)(text => text) },
            { typeof(decimal), (Func<string, decimal>)ParseDecimal },
            { typeof(DateTime), (Func<string, DateTime>)ParseDateTime },
            { typeof(Guid), (Func<string, Guid>)ParseGuid },
            { typeof(TimeSpan), (Func<string, TimeSpan>)ParseTimeSpan },
        };

        private static readonly Dictionary<Type, Delegate> s_formatters = new Dictionary<Type, Delegate>
        {
            { typeof(string), (Func<string, string>)(text => text) },
            { typeof(decimal), (Func<decimal, string>)FormatDecimal },
            { typeof(DateTime), (Func<DateTime, string>)FormatDateTime },
            { typeof(Guid), (Func<Guid, string>)FormatGuid },
            { typeof(TimeSpan), (Func<TimeSpan, string>)FormatTimeSpan },
        };

        // The text form of a type that crosses as host texts; a type without
        // one raises KeyNotFoundException.
        public static Func<string, T> Parser<T>() { return (Func<string, T>)s_parsers[typeof(T)]; }

        public static Func<T, string> Formatter<T>() { return (Func<T, string>)s_formatters[typeof(T)]; }
    }
}
