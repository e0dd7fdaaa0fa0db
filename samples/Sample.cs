// A small assembly that shows what a host can do through the invoker:
// overloads, by-reference and optional parameters, arrays in one and two
// dimensions with null elements, properties, element access and exceptions.
using System;
using System.Text;

namespace Sample
{
    // A calculator that remembers a running total.
    public class Calculator
    {
        private double m_dTotal;
        private double[] m_arrHistory = new double[0];

        public Calculator() { }

        public Calculator(double start)
        {
            m_dTotal = start;
        }

        public Calculator(string name, double start)
        {
            Name = name;
            m_dTotal = start;
        }

        public string Name { get; set; }

        // Read and write.
        public double Total
        {
            get { return m_dTotal; }
            set { m_dTotal = value; }
        }

        // Read only: the totals after each Add, oldest first.
        public double[] History
        {
            get { return m_arrHistory; }
        }

        // Overloads: the host's value types choose among them.
        public int Add(int a, int b) { return a + b; }
        public double Add(double a, double b) { return a + b; }
        public string Add(string a, string b) { return a + b; }

        // Adds to the running total and records it.
        public double Accumulate(double amount)
        {
            m_dTotal += amount;
            double[] next = new double[m_arrHistory.Length + 1];
            Array.Copy(m_arrHistory, next, m_arrHistory.Length);
            next[m_arrHistory.Length] = m_dTotal;
            m_arrHistory = next;
            return m_dTotal;
        }

        // Integer division: a zero divisor raises DivideByZeroException.
        public int Divide(int a, int b) { return a / b; }

        // By-reference arguments: both come back changed.
        public void Swap(ref int a, ref int b)
        {
            int t = a;
            a = b;
            b = t;
        }

        // An out parameter and a boolean result.
        public bool TryParse(string text, out int value)
        {
            return int.TryParse(text, out value);
        }

        // An optional parameter with a default constant.
        public string Greet(string name, string greeting = "Hello")
        {
            return greeting + ", " + name + "!";
        }

        // Optional, and scaled element by element; the host's doubles arrive as
        // nullable elements and are matched loosely to double[].
        public double[] Scale(double[] values, double factor = 2.0)
        {
            double[] result = new double[values.Length];
            for (int i = 0; i < values.Length; i++)
                result[i] = values[i] * factor;
            return result;
        }

        // Null elements are skipped.
        public int Sum(int?[] values)
        {
            int sum = 0;
            foreach (int? v in values)
                if (v.HasValue) sum += v.Value;
            return sum;
        }

        // A two-dimensional argument and result: rows become columns.
        public double[,] Transpose(double[,] matrix)
        {
            int rows = matrix.GetLength(0), cols = matrix.GetLength(1);
            double[,] result = new double[cols, rows];
            for (int r = 0; r < rows; r++)
                for (int c = 0; c < cols; c++)
                    result[c, r] = matrix[r, c];
            return result;
        }

        // Raises an exception with the caller's text.
        public void Fail(string message)
        {
            throw new InvalidOperationException(message);
        }
    }

    // Arrays held by an object, read and written one element at a time.
    public class Grid
    {
        private double[,] m_arrCells;
        private string[] m_arrLabels;

        public Grid(int rows, int cols)
        {
            m_arrCells = new double[rows, cols];
            m_arrLabels = new string[rows];
            for (int r = 0; r < rows; r++)
            {
                m_arrLabels[r] = "row " + (r + 1);
                for (int c = 0; c < cols; c++)
                    m_arrCells[r, c] = 10 * (r + 1) + (c + 1);
            }
        }

        // The arrays themselves, so that element writes land in the object.
        public double[,] Cells
        {
            get { return m_arrCells; }
            set { m_arrCells = value; }
        }

        public string[] Labels
        {
            get { return m_arrLabels; }
            set { m_arrLabels = value; }
        }

        public int Rows { get { return m_arrCells.GetLength(0); } }
        public int Cols { get { return m_arrCells.GetLength(1); } }

        // Row sums as a nullable array: an empty row has no sum.
        public double?[] RowSums()
        {
            double?[] sums = new double?[Rows];
            for (int r = 0; r < Rows; r++)
            {
                if (Cols == 0) continue;
                double s = 0;
                for (int c = 0; c < Cols; c++) s += m_arrCells[r, c];
                sums[r] = s;
            }
            return sums;
        }
    }

    // Text, dates, decimals, characters and bytes.
    public class Formatter
    {
        public string Repeat(char c, int count)
        {
            return new string(c, count);
        }

        public decimal AddTax(decimal amount, decimal rate)
        {
            return Math.Round(amount * (1 + rate), 2);
        }

        public DateTime AddDays(DateTime when, int days)
        {
            return when.AddDays(days);
        }

        public string Hex(byte[] data)
        {
            StringBuilder sb = new StringBuilder();
            foreach (byte b in data) sb.Append(b.ToString("x2"));
            return sb.ToString();
        }

        // Null elements of the host's array arrive as null strings.
        public string Join(string[] parts, string separator = ", ")
        {
            return string.Join(separator, parts);
        }

        public bool IsUpper(string text)
        {
            return text.ToUpperInvariant() == text;
        }
    }
}
