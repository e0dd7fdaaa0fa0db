// Help texts for every form of qelcall.
#pragma once

namespace qelcall {

// The texts are raw string literals, so quotes, backslashes and line breaks reach the reader
// exactly as typed, and a closing parenthesis directly followed by a double quote would end a text
// early. Each text begins right behind its opening parenthesis, which avoids a blank first line.
// Being constexpr at namespace scope, the constants have internal linkage, so several sources can
// include them without clashing. The labels named under Output (meaning, closest) are those
// Printer::Report writes, and exit statuses 0 and 1 match what Session::Finish returns, so change
// both sides together. In the Grid example, --set Cells 2 3 double:99 means index 2,3 and value
// 99.
constexpr const char* kHelpMain = R"(qelcall - use .NET classes from the command line, through libdotnetinvoker
as a host program does.

Forms
  qelcall [OPTIONS] ASSEMBLY CLASS [CTOR-ARG...] [OPERATION...]
  qelcall [OPTIONS] run [FILE | -]           (see: qelcall run --help)
  qelcall [OPTIONS] describe ASSEMBLY [CLASS] (see: qelcall describe --help)
  qelcall help [call | run | describe | values]

One-shot use: load ASSEMBLY, create an instance of CLASS with the constructor
arguments, run each OPERATION on it in order, print what came back.

A static class (System.Math, System.IO.Path) takes no constructor arguments:
the handle then stands for the class and reaches its static methods and
properties. ASSEMBLY may be the bare name of one of the runtime's own
assemblies, with or without .dll (mscorlib, System.dll), when no file of that
name lies here.

Operations
  -- METHOD [ARG...]              call a method (overloads are chosen by the
                                  arguments' host types)
  --get PROPERTY                  read a property
  --set PROPERTY VALUE            write a property
  --get PROPERTY I [J]            read one element of an array property
  --set PROPERTY I [J] VALUE      write one element (indexes count from 1)

Arguments and values are typed literals (see: qelcall help values):
  long:5  double:2.5  string:"a b"  boolean:true  long[]:[1,null,3]

Options
  --json              print one JSON document per operation, one per line
  --domain current    load into the application domain the library runs in (default)
  --domain isolated   load into the isolated domain
  --keep-going        go on after a failing operation (default: stop there)
  --help, -h          help for the form it follows
  --version           qelcall's version, the library's and the runtime's

Output
  Each operation prints its result code by name and number; the return value,
  a property or element value, and the argument list after a call (by-reference
  arguments show their new values), each with its host type name, shape and
  value. On failure the handle's error text follows; for a code that comes
  without one, what it means ("meaning"), and for a method or property that
  is not there the class's names that come closest ("closest").

Exit status
  0  every operation answered DotNetSuccess
  1  an operation answered a failure code (or the library could not start)
  2  usage error: a form, value or name that qelcall could not read

Examples
  qelcall Sample.dll Sample.Calculator -- Add long:2 long:3
  qelcall Sample.dll Sample.Calculator double:10 -- Accumulate double:2.5 --get Total
  qelcall Sample.dll Sample.Calculator -- Swap long:1 long:2
  qelcall Sample.dll Sample.Calculator -- Divide long:1 long:0
  qelcall Sample.dll Sample.Grid long:2 long:3 --set Cells 2 3 double:99 --get Cells
  qelcall --json Sample.dll Sample.Calculator -- Sum 'long[]:[1,null,3]'
  qelcall mscorlib System.Math -- Max long:3 long:4
  qelcall mscorlib.dll System.IO.Path -- Combine string:a string:b
  qelcall /usr/lib/mono/4.5/System.dll System.Text.RegularExpressions.Regex \
      string:ab string:IgnoreCase -- IsMatch string:xABy
)";

// These rules decide which overload a literal can reach, so a change in parsing or conversion has
// to be carried over here. In the two-dimensional example, [[1,2,3],[4,5,6]] is typed by rows but
// sent by columns, as 1,4,2,5,3,6. By the SByte rule, long:200 arrives as 127 and long:-200 as
// -128. The TimeSpan 1.02:03:04.5 is one day, two hours, three minutes and four and a half
// seconds. Backslashes stay literal in this raw text, so "tab\there" shows the escape a user types
// and not a tab. The sample char:"é" is not ASCII, so this file's encoding must be kept.
constexpr const char* kHelpValues = R"(Values: a literal names its host type and its value.

  TYPE:VALUE             a scalar
  TYPE:null              a null value of that type: it picks an overload that
                         takes its type, else one that can hold null (a
                         class, an array, a Nullable), else any; a value
                         parameter then gets its type's zero
  TYPE[]:[E,E,...]       a one-dimensional array (JSON); null elements allowed
  TYPE[,]:[[..],[..]]    a two-dimensional array written row by row (JSON); it
                         is sent column after column, as hosts store it
  TYPE[]:null            a null array (also TYPE[,]:null)
  ref:LITERAL            the same value with its by-reference flag set
  null                   a null value of no type (it fits any parameter)

Host types and the .NET type a scalar becomes
  int      Int16      uint     UInt16     long     Int32     ulong    UInt32
  longlong Int64      longptr  Int32      byte     Byte      boolean  Boolean
  char     Char       string   String     real     Single    double   Double
  decimal  Decimal    date, time, datetime  DateTime ("yyyy-MM-dd HH:mm:ss")
  blob     bytes, written as hex digits
Arrays of these arrive as arrays of nullable elements (string arrays as
String[], blob arrays as arrays of byte arrays).

Enumerations take an integer (int uint long ulong longlong longptr byte)
that fits the underlying type, or a string naming a member in any case (not
a number as text); a [Flags] enumeration takes several names separated by
commas:
  long:1  string:IgnoreCase  'string:IgnoreCase, Multiline'
An enumeration comes back as its underlying integer (an Int32 one as long).

.NET types that no host value becomes, and what reaches them
  SByte     any host number or byte, saturated at -128 and 127 (beyond the
            64-bit range, infinities and NaN fail, as for Int16); it comes
            back as int
  Guid      a string in the form 01234567-89ab-cdef-0123-456789abcdef
  TimeSpan  a string in the form [-][d.]hh:mm:ss[.fffffff], e.g. 1.02:03:04.5,
            two digits each for hours, minutes and seconds (not 1:00)
  Both come back as strings in the same forms. Arrays of SByte take int[]
  and int[,], arrays of Guid and TimeSpan take string[] and string[,].

Writing values
  numbers     long:-5  ulong:4000000000  double:2.5e3  real:nan  double:-inf
  text        string:abc  string:"a b"  string:""  (quoted text follows JSON
              rules: "tab\there", "\u00e9")
  boolean     boolean:true  boolean:0
  char        char:x  char:"é"  (exactly one UTF-16 code unit)
  decimal     decimal:1.50  (the library reads the text, invariant culture)
  datetime    datetime:"2024-01-02 03:04:05"  (date: and time: take the same text)
  blob        blob:0a0bff  blob:  (empty)
  arrays      long[]:[1,null,3]  string[]:["a",null,"c"]  boolean[]:[true,false]
              decimal[]:["1.50","2"]  blob[]:["0a0b",null]  char[]:["x","y"]
              double[,]:[[1,2,3],[4,5,6]]  (2 rows, 3 columns)

In a shell, quote literals that hold spaces, brackets or quotes:
  qelcall Sample.dll Sample.Formatter -- Join 'string[]:["a",null,"c"]' 'string:" + "'
)";

// The lines described here correspond to methods of Session: NAME = fills the into parameter of
// Call and Get, @NAME among arguments becomes an entry of handleNames, set with @NAME is SetFrom,
// and while relies on the isTrue result of Call. Reusing a name, as in more = call more Append
// string:x, works because Call looks up the source object first and FindOrMake then returns the
// same handle for the result. No indexed form is listed for NAME = get, since Get refuses an index
// together with a result object. Loading or creating again under a known name reuses that name's
// handle.
constexpr const char* kHelpRun = R"(qelcall run [--keep-going] [--json] [--domain isolated] [FILE | -]

Runs a script: one operation per line, on named assemblies and objects, so
that one instance can be used over several steps. Without FILE, or with -,
the script is read from standard input. '#' starts a comment.

Lines
  load NAME PATH [current | isolated]   load an assembly under NAME
  new OBJ ASSEMBLY CLASS [ARG...]       create an instance under OBJ
  call OBJ METHOD [ARG...]              call a method
  get OBJ PROPERTY                      read a property
  set OBJ PROPERTY VALUE                write a property
  get OBJ PROPERTY I [J]                read one array element (from 1)
  set OBJ PROPERTY I [J] VALUE          write one array element
  info OBJ                              the instance's assembly path and class name
  destroy NAME                          destroy an object or assembly handle
  unload                                unload the isolated domain

Objects without a host form (a StreamReader, a Match, an enumerator) are
named and passed on:
  NAME = call OBJ METHOD [ARG...]       the result, whatever its type, becomes
                                        object NAME (made when new; an object
                                        of that name holds it from now on)
  NAME = get OBJ PROPERTY               the same for a property's value
  @NAME                                 as an argument of call, new or while:
                                        the instance object NAME holds (it fits
                                        a parameter of its class or a base)
  set OBJ PROPERTY @NAME                set the property to NAME's instance
  value OBJ                             the instance as a host value (a string,
                                        a number, an array), if it has one
  describe OBJ                          the class of OBJ's instance, described
                                        as qelcall describe does
  while OBJ METHOD [ARG...]             run the lines up to the matching 'end'
  ...                                   again and again, as long as the call
  end                                   answers boolean true
NAME may be OBJ itself (more = call more Append string:x). An object made
from a result reports the full name of the result's class (info OBJ). Such
objects live in the domain of the object whose call made them. Objects are
destroyed when the run ends; an instance is never disposed by that: call its
Dispose for that.

Values are written as on the command line (qelcall help values); a value
may hold spaces inside its quotes or brackets: long[]:[1, 2, 3].
Names, paths and class names may be quoted: load a "/path with space/X.dll"

A line that fails prints its line number, result code and error text. The
run stops there unless --keep-going is given; the exit status is that of
the first line that failed (1 failure code, 2 usage error), else 0.

Example
  load sample Sample.dll
  new calc sample Sample.Calculator double:10
  call calc Accumulate double:2.5
  call calc Accumulate double:7.5
  get calc Total
  get calc History 2
  call calc Divide long:1 long:0     # DotNetDivideByZero, with its error text
  destroy calc

  load corlib mscorlib.dll
  new file corlib System.IO.File
  reader = call file OpenText string:notes.txt
  call reader ReadLine
  call reader Dispose
  new dir corlib System.IO.Directory
  files = call dir EnumerateFiles string:.
  each = call files GetEnumerator
  while each MoveNext
    get each Current
  end

  qelcall run walk.qel
  qelcall run --keep-going - < walk.qel
)";

// The order of the passes matters more than the order of the overloads. Given long:3 and two
// overloads taking Double and Int32, the Int32 one wins even when it is listed second, because
// long becomes Int32 exactly and the loose pass runs only when no overload fits exactly.
// Enumerations, SByte, Guid and TimeSpan come in a still later pass, so adding a plain numeric
// overload to a class can take calls away from them. Keep the words exact, loose, names and
// @object in step with what the listing prints, as this text is their legend.
constexpr const char* kHelpDescribe = R"(qelcall describe [--json] [--domain isolated] ASSEMBLY [CLASS]

Lists the public classes of ASSEMBLY (or CLASS alone, found ignoring case)
with their constructors, methods and properties. Overloads are listed in the
order the library tries them: the first that fits wins. For each parameter
and writable property it shows the host types whose values reach it:
  exact   the host type's .NET type is the parameter type (seen through
          ref/out and Nullable); chosen in the first pass
  loose   numeric to numeric (coerced), or a host array (nullable elements)
          to an array of plain elements of the same rank; used only when no
          overload fits exactly. An enumeration takes integers and strings,
          numbers and bytes reach SByte, strings Guid and TimeSpan (and
          arrays of them), in a pass tried last: when no overload fits
          loosely otherwise and the first overload of the name cannot take
          the values as they are
  names   an enumeration's members, which a string may name (for [Flags],
          several, comma-separated)
  @object a class or structure with no host value: an object of a script
          (@NAME) whose instance the parameter can be assigned from; exact
A null of a host type is tried as a value of its type first, then for any
parameter that can hold null, then for any; a null of no type fits every
parameter. Each method also shows the host type its result comes back as;
"object CLASS" is a result without a host value, which a script puts on an
object (NAME = call ..., see: qelcall run --help).

A static class is marked "static": a handle created from it without
arguments stands for the class and reaches its static members.

Generic types are written as in C#: List<T>, Dictionary<TKey,TValue>, and a
generic method shows its own parameters (First<TSource>). A generic class
also shows the name it is found by (List`1), which CLASS accepts too.

Types or members that cannot be loaded (a dependency is missing, say) are
left out and listed at the end under "not described" with the reason; the
rest is described, and the exit status is 1.

describe runs on the library itself: it loads the helper assembly
QelcallDescribe.dll (next to qelcall or to the library) through the invoker.

Examples
  qelcall describe Sample.dll
  qelcall describe Sample.dll sample.calculator
  qelcall describe --json Sample.dll Sample.Grid
  qelcall describe mscorlib.dll System.Math
)";

}  // namespace qelcall
