// The names in an assembly's type definition table, read from the file. When
// a type cannot be loaded the runtime leaves a null in its place, without the
// name; this is where describe finds the name to report.
using System;
using System.Collections.Generic;
using System.IO;
using System.Text;

namespace Qelcall
{
    internal static class TypeTable
    {
        internal struct Row
        {
            public int Token;
            public string Name;     // namespace-qualified; nested types carry a "(nested)" note
            public int Visibility;  // the low three bits of the type's flags
        }

        public const int Public = 1, NestedPublic = 2;

        private const int ModuleTable = 0x00, TypeRefTable = 0x01, TypeDefTable = 0x02, FieldTable = 0x04,
            MethodTable = 0x06, ModuleRefTable = 0x1A, TypeSpecTable = 0x1B, AssemblyRefTable = 0x23;

        // Rows of the manifest module's type table; none when the file cannot
        // be read as expected (the caller then reports without names).
        public static List<Row> Read(string path)
        {
            List<Row> rows = new List<Row>();
            try
            {
                ReadRows(File.ReadAllBytes(path), rows);
            }
            catch (Exception e)
            {
                // A file laid out otherwise than read here: no names, and no harm.
                if (!(e is IOException || e is InvalidDataException || e is IndexOutOfRangeException || e is ArgumentException || e is UnauthorizedAccessException))
                    throw;
                rows.Clear();
            }
            return rows;
        }

        private static void ReadRows(byte[] b, List<Row> rows)
        {
            int pe = I32(b, 0x3C);
            if (I32(b, pe) != 0x00004550) throw new InvalidDataException("not a PE file");
            int sections = U16(b, pe + 6);
            int optional = pe + 24;
            int optionalSize = U16(b, pe + 20);
            int directories = optional + (U16(b, optional) == 0x20B ? 112 : 96);
            int cli = Offset(b, I32(b, directories + 14 * 8), optional + optionalSize, sections);
            int root = Offset(b, I32(b, cli + 8), optional + optionalSize, sections);
            if (I32(b, root) != 0x424A5342) throw new InvalidDataException("no metadata");
            int versionLength = I32(b, root + 12);
            int streamCount = U16(b, root + 16 + versionLength + 2);
            int header = root + 16 + versionLength + 4;
            int tables = -1, strings = -1;
            for (int i = 0; i < streamCount; i++)
            {
                int offset = I32(b, header);
                int end = header + 8;
                while (b[end] != 0) end++;
                string name = Encoding.ASCII.GetString(b, header + 8, end - header - 8);
                if (name == "#~") tables = root + offset;
                else if (name == "#Strings") strings = root + offset;
                int nameStart = header + 8;
                header = nameStart + ((end - nameStart + 1 + 3) & ~3);  // the name is padded to four bytes
            }
            if (tables < 0 || strings < 0) throw new InvalidDataException("no compressed tables");

            int heapSizes = b[tables + 6];
            long valid = BitConverter.ToInt64(b, tables + 8);
            int[] count = new int[64];
            int p = tables + 24;
            for (int t = 0; t < 64; t++)
                if ((valid >> t & 1) != 0) { count[t] = I32(b, p); p += 4; }
            if ((heapSizes & 0x40) != 0) p += 4;  // extra data after the row counts
            int str = (heapSizes & 1) != 0 ? 4 : 2;
            int guid = (heapSizes & 2) != 0 ? 4 : 2;
            int scope = Coded(count, 2, ModuleTable, ModuleRefTable, AssemblyRefTable, TypeRefTable);
            int typeDefOrRef = Coded(count, 2, TypeDefTable, TypeRefTable, TypeSpecTable);

            // Only the module and type reference tables lie before the type table.
            p += count[ModuleTable] * (2 + str + 3 * guid);
            p += count[TypeRefTable] * (scope + 2 * str);
            int rowSize = 4 + 2 * str + typeDefOrRef + Index(count, FieldTable) + Index(count, MethodTable);
            for (int i = 0; i < count[TypeDefTable]; i++, p += rowSize)
            {
                int visibility = I32(b, p) & 7;
                string name = Text(b, strings + Heap(b, p + 4, str));
                string ns = Text(b, strings + Heap(b, p + 4 + str, str));
                bool nested = visibility >= NestedPublic;
                Row row;
                row.Token = 0x02000001 + i;
                row.Name = (ns.Length > 0 ? ns + "." : "") + name + (nested ? " (nested)" : "");
                row.Visibility = visibility;
                rows.Add(row);
            }
        }

        private static int Offset(byte[] b, int rva, int sectionTable, int sections)
        {
            for (int i = 0; i < sections; i++)
            {
                int s = sectionTable + 40 * i;
                int address = I32(b, s + 12), size = Math.Max(I32(b, s + 8), I32(b, s + 16));
                if (rva >= address && rva < address + size) return rva - address + I32(b, s + 20);
            }
            throw new InvalidDataException("an address outside every section");
        }

        private static int Coded(int[] count, int tagBits, params int[] tables)
        {
            int most = 0;
            foreach (int t in tables) most = Math.Max(most, count[t]);
            return most < 1 << (16 - tagBits) ? 2 : 4;
        }

        private static int Index(int[] count, int table) { return count[table] < 1 << 16 ? 2 : 4; }
        private static int Heap(byte[] b, int at, int size) { return size == 2 ? U16(b, at) : I32(b, at); }
        private static int U16(byte[] b, int at) { return BitConverter.ToUInt16(b, at); }
        private static int I32(byte[] b, int at) { return BitConverter.ToInt32(b, at); }

        private static string Text(byte[] b, int at)
        {
            int end = at;
            while (b[end] != 0) end++;
            return Encoding.UTF8.GetString(b, at, end - at);
        }
    }
}
