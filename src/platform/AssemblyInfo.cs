using System.Reflection;
using System.Runtime.CompilerServices;

[assembly: AssemblyTitle("DotNetFrameworkInvoker")]
[assembly: AssemblyVersion("1.0.0.0")]
// The managed tests reach the test hooks of the library.
[assembly: InternalsVisibleTo("ManagedTests")]
// qelcall's describe helper reads the table of host types (HostTypes).
[assembly: InternalsVisibleTo("QelcallDescribe")]
