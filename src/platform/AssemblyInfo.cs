using System.Reflection;
using System.Runtime.CompilerServices;

[assembly: AssemblyTitle("DotNetFrameworkInvoker")]
[assembly: AssemblyVersion("1.0.0.0")]
// The managed tests check the library's internal pieces directly.
[assembly: InternalsVisibleTo("ManagedTests")]
// qelcall's describe helper reads the table of host types (HostTypes).
[assembly: InternalsVisibleTo("QelcallDescribe")]
