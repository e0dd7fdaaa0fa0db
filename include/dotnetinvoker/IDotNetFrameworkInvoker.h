// The invoker: the host's only way into the library. Slot order and argument
// types are the binary interface: never reorder, insert or change a signature.
//
// Rules shared by every operation below:
//
// Handles. Assembly handles and object handles are unsigned 64-bit numbers
// issued from 1 upward; 0 is never a handle. A handle that is unknown, 0,
// destroyed, or of the other kind (an object handle passed as an assembly
// handle, or the reverse) makes an operation with a result code answer
// DotNetFailed (-1) and the others do nothing; no out-parameter is written
// and no error text is kept.
//
// Names and texts are zero-terminated UTF-16. A null name or path reads as
// the empty text. Class, method and property names are matched ignoring case.
//
// Result codes are EnumDotNetErrorCode (QelTypes.h); each operation lists the
// ones it can answer. A failure code leaves every out-parameter unwritten,
// except where an operation says otherwise. Every operation with a result
// code clears its handle's error text first; a failure that came from a .NET
// exception keeps the exception's message as the new text (the inner
// exception's, when there is one; the exception's type name when the message
// cannot be read).
//
// Ownership. Argument lists and values the host passes in stay the host's:
// the library reads them during the call and keeps no pointer to them.
// Values, lists and texts the library hands out belong to the handle; the
// host never releases or changes them, and reads them only as long as the
// object handles' section below allows. A null out-parameter pointer is never
// written through; the operation does the rest of its work.
//
// Threads. Any thread may call, and threads may call at the same moment.
// Operations on different handles run side by side; those on one handle
// take turns, each holding the handle for its whole length. Results and
// texts handed out stay valid as the sections below say, whichever thread
// makes the next call on the handle: a host sharing one handle among threads
// keeps its own lock from the call until it has read what it needs. UnLoad
// ends the calls still running in the isolated domain (slot 18). A caller on
// a stack of its own (not the one its thread was created with) may call too:
// the operation runs on a thread the library keeps for the calling thread,
// and host code called during it runs there. Keep each thread to one kind
// of stack (README, "Threads").
//
// Destroyed during its own call. Host code that runs during a call (a value's
// getter, a native function the .NET method calls) may destroy the handle
// being called. The handle answers as destroyed at once; the call answers
// DotNetFailed with *ppOutArgList and *ppReturnValue set to null, and what it
// made is freed with the handle.
//
// Isolated domain. A nonzero domain mode puts a handle's proxy into a second
// application domain that UnLoad can unload (docs/domains.md). A call that
// asks for another mode than the handle's proxy has replaces the proxy under
// the same handle, dropping what the old one held.
#pragma once

#include <cstdint>

#include "IQelArgumentList.h"
#include "IQelValue.h"
#include "QelTypes.h"

namespace DotNetFrameworkInvokerNS {

class IDotNetFrameworkInvoker {
public:
    // slot 0. The invoker lives until the process ends: never delete it.
    virtual ~IDotNetFrameworkInvoker() {}

    // ---- Assembly handles ----

    // slot 1: a new assembly handle, empty and in the current domain; 0 when
    // none can be issued or the runtime could not start.
    virtual uint64_t DotNetAssembly_Create() = 0;
    // slot 2: drops the handle and what its proxy held. Instances already
    // created from it live on in their own object handles. An unknown handle,
    // or an object handle, is left alone.
    virtual void DotNetAssembly_Destroy(uint64_t nHandle) = 0;
    // slot 3: loads the assembly file at lpLibraryPath into the current domain
    // (bIsAppdomain 0) or the isolated one (any other value). A load on a
    // handle that already holds an assembly replaces it when it succeeds and
    // keeps the old one when it fails.
    //   DotNetSuccess
    //   DotNetFailed             unknown handle
    //   DotNetAssemblyNotFound   no such file (the text names it)
    //   DotNetAssemblyLoadFailed not an assembly, an empty or null path, the
    //                            isolated domain could not be made, or any
    //                            other failure to load
    virtual EnumDotNetErrorCode DotNetAssembly_LoadWithNETFramework(uint64_t nHandle, const QelChar* lpLibraryPath,
                                                                    int32_t bIsAppdomain) = 0;
    // slot 4: creates an instance of lpClassName from the assembly loaded on
    // nHandle and gives it to the object handle nDotNetObjectHandle, in place
    // of any instance it held. pArgList holds the constructor's arguments and
    // may be null for none; they are read as a method's are (slot 8). The
    // first public constructor that takes them exactly is called, else the
    // first that takes them loosely; failing both, the runtime's own choice.
    // One assembly handle serves any number of instances. The error text of
    // this operation is kept on the assembly handle, never on the object one.
    //   DotNetSuccess
    //   DotNetFailed           either handle unknown; or no instance came
    //                          back: a constructor threw, none accepted the
    //                          arguments, the class name was empty or null,
    //                          or the isolated domain could not be used
    //   DotNetAssemblyNotFound nothing loaded on nHandle yet (no text), or a
    //                          file the class needs is missing
    //   DotNetClassNotFound    no class of that name in the assembly
    virtual EnumDotNetErrorCode DotNetAssembly_CreateInstance(uint64_t nHandle, const QelChar* lpClassName,
                                                              uint64_t nDotNetObjectHandle,
                                                              DotNetNS::IQelArgumentList* pArgList) = 0;
    // slot 5: the text of the assembly handle's last failure, or null when the
    // last operation on it succeeded (see "Texts handed out" below).
    virtual void DotNetAssembly_GetErrorText(uint64_t nHandle, const QelChar** pErrorText) = 0;

    // ---- Object handles ----
    //
    // Results handed out. *ppOutArgList and *ppReturnValue of slot 8 and
    // *ppReturnValue of slots 10, 12 and 14 are CQelValue and CQelArgumentList
    // objects owned by the object handle: read them, never release them. Each
    // kind keeps only its latest result: a method's list and value stay valid
    // until the next successful method call on the handle, a property value
    // until the next successful property get, an element until the next
    // successful element get, and all of them until the instance is replaced
    // or the proxy ends (below).
    // A call that fails before its new result is built (no instance, no such
    // member, the member threw) leaves the earlier result of its kind as it
    // was. One that fails after (the result could not be turned into a host
    // value) leaves the earlier values readable but empty (type none), never
    // released; -7 from slot 8 delivers the new argument list and a null
    // return value.
    //
    // Texts handed out (slots 5, 15, 16, 17). A fresh copy on every call,
    // owned by the handle; an empty or missing text is a null pointer. An
    // unknown handle writes nothing, so set the pointer before the call.
    //
    // Results and texts alike end with the handle's proxy: when the handle is
    // destroyed, and when a call in another domain mode replaces its proxy
    // (slots 3 and 4). For a proxy in the isolated domain UnLoad ends the
    // proxy but not what it handed out: that stays readable until the handle
    // is destroyed.
    //
    // Array indexes (slots 11 to 14) are one-based, as the host counts; the
    // first index runs over the first .NET dimension.

    // slot 6: a new object handle with no instance; 0 when none can be issued
    // or the runtime could not start.
    virtual uint64_t DotNetObject_Create() = 0;
    // slot 7: drops the handle, its instance and every result and text it
    // handed out. An unknown handle, or an assembly handle, is left alone.
    virtual void DotNetObject_Destroy(uint64_t nHandle) = 0;
    // slot 8: calls the public method lpMethodName of the handle's instance
    // with the arguments in pInArgList (an empty list for none; a null entry
    // in it is skipped, so the arguments after it move up by one). Among the
    // methods of that name the first in the runtime's order that takes the
    // arguments exactly is called; else the first that takes them loosely
    // (another numeric type, arrays of nullable elements for arrays of plain
    // ones), with them coerced and missing optional parameters given their
    // defaults; else the first of that name, with the arguments as they are.
    // A null host value fits any parameter.
    // On success *ppOutArgList receives one value per argument the method
    // received, in parameter order (by-value ones and appended defaults
    // included; by-reference ones carry their new values), and *ppReturnValue
    // the result, a value with the null flag set for void or null.
    //   DotNetSuccess
    //   DotNetFailed            unknown handle
    //   DotNetNoInstance        no instance on the handle, or pInArgList null
    //   DotNetMethodNotFound    no public method of that name
    //   DotNetReturnValueFailed the method ran but its result has no host
    //                           form: *ppOutArgList is delivered and
    //                           *ppReturnValue set to null
    //   DotNetDivideByZero, DotNetNullReference, DotNetIndexOutOfRange
    //                           the method threw that exception
    //   DotNetInvokeFailed      any other exception while converting,
    //                           calling or answering
    virtual EnumDotNetErrorCode DotNetObject_InvokeMethod(uint64_t nHandle, const QelChar* lpMethodName,
                                                          DotNetNS::IQelArgumentList* pInArgList,
                                                          DotNetNS::IQelArgumentList** ppOutArgList,
                                                          DotNetNS::IQelValue** ppReturnValue) = 0;

    // ---- Properties (slots 9 to 14) ----
    //
    // Each names a public property of the handle's instance. Slots 9 and 10
    // read and write the whole value, arrays included; slots 11 to 14 one
    // element of an array property of one or two dimensions. Codes:
    //   DotNetSuccess
    //   DotNetFailed                unknown handle
    //   DotNetNoInstance            no instance on the handle
    //   DotNetPropertyNotFound      no public property of that name
    //   DotNetPropertyNotAccessible no public set accessor for a set, or no
    //                               public get accessor for a get
    //   DotNetArrayPropertyNull     slots 11 to 14: the property is null
    //   DotNetPropertyFailed        a null pValue for a set; an index outside
    //                               the array; a value the property or
    //                               element cannot take; any exception in the
    //                               accessor

    // slot 9: sets the property to pValue.
    virtual EnumDotNetErrorCode DotNetObject_SetProperty(uint64_t nHandle, const QelChar* lpPropertyName,
                                                         DotNetNS::IQelValue* pValue) = 0;
    // slot 10: reads the property into *ppReturnValue. Answers DotNetSuccess
    // with *ppReturnValue null when the value has no host form.
    virtual EnumDotNetErrorCode DotNetObject_GetProperty(uint64_t nHandle, const QelChar* lpPropertyName,
                                                         DotNetNS::IQelValue** ppReturnValue) = 0;
    // slot 11: stores pValue as element nIndex of the array.
    virtual EnumDotNetErrorCode DotNetObject_SetOneDimensionalArrayProperty(uint64_t nHandle,
                                                                            const QelChar* lpPropertyName,
                                                                            int32_t nIndex,
                                                                            DotNetNS::IQelValue* pValue) = 0;
    // slot 12: reads element nIndex into *ppReturnValue. An element with no
    // host form answers DotNetPropertyFailed and sets *ppReturnValue to null.
    virtual EnumDotNetErrorCode DotNetObject_GetOneDimensionalArrayProperty(uint64_t nHandle,
                                                                            const QelChar* lpPropertyName,
                                                                            int32_t nIndex,
                                                                            DotNetNS::IQelValue** ppReturnValue) = 0;
    // slot 13: stores pValue as the element at (nFirstIndex, nSecondIndex).
    virtual EnumDotNetErrorCode DotNetObject_SetTwoDimensionalArrayProperty(uint64_t nHandle,
                                                                            const QelChar* lpPropertyName,
                                                                            int32_t nFirstIndex, int32_t nSecondIndex,
                                                                            DotNetNS::IQelValue* pValue) = 0;
    // slot 14: reads the element at (nFirstIndex, nSecondIndex), as slot 12.
    virtual EnumDotNetErrorCode DotNetObject_GetTwoDimensionalArrayProperty(uint64_t nHandle,
                                                                            const QelChar* lpPropertyName,
                                                                            int32_t nFirstIndex, int32_t nSecondIndex,
                                                                            DotNetNS::IQelValue** ppReturnValue) = 0;

    // ---- Texts of an object handle (see "Texts handed out") ----

    // slot 15: the text of the last failure of slots 8 to 14 on the handle.
    virtual void DotNetObject_GetErrorText(uint64_t nHandle, const QelChar** pErrorText) = 0;
    // slot 16: the file the instance's assembly was loaded from; null before
    // an instance was created. For a handle filled by slot 19 or 21, the
    // file of the assembly of its instance's runtime type.
    virtual void DotNetObject_GetAssemblyPath(uint64_t nHandle, const QelChar** pAssemblyPath) = 0;
    // slot 17: the class name exactly as the host passed it to slot 4; for a
    // handle filled by slot 19 or 21, the full name of its instance's
    // runtime type.
    virtual void DotNetObject_GetClassName(uint64_t nHandle, const QelChar** pClassName) = 0;

    // slot 18: unloads the isolated domain with everything loaded and created
    // in it; without one, does nothing. Handles whose proxies lived there stay
    // registered but answer DotNetFailed and write no text (but the text of a
    // call the unload ended, below): destroy them. What they handed out
    // stays readable until then. New work in the domain
    // waits for the unload. Calls still running there after half a second are
    // ended: each is aborted and answers DotNetInvokeFailed (a method),
    // DotNetPropertyFailed (slots 9 to 14), DotNetFailed (slot 4) or
    // DotNetAssemblyLoadFailed (slot 3), with the text "The call was ended
    // because the isolated domain "CustomDomain" was unloaded.", which its
    // handle's GetErrorText keeps answering afterwards; its thread returns and
    // calls on. A call inside native code (a native function the .NET method
    // called, or host code) ends only when it returns to managed code, and
    // UnLoad waits until then. From inside a call into the domain it does
    // nothing. The next nonzero domain mode makes a new isolated domain.
    virtual void UnLoad() = 0;

    // ---- .NET objects on object handles (slots 19 to 23) ----
    //
    // An object handle (slot 6) can hold any .NET object, not just one that
    // slot 4 created: the result of a call or a property, which then need
    // not have a host form. Such a handle ("filled" by slot 19 or 21) holds
    // the very object .NET answered, a value type boxed: two handles filled
    // from one object see each other's changes. Its GetClassName (slot 17)
    // is the full name of the object's runtime type (System.IO.StreamReader),
    // its GetAssemblyPath (slot 16) the file of that type's assembly, and
    // every operation works on it, static members included. A null or void
    // result leaves the handle with no instance: DotNetNoInstance from then
    // on, until something fills it again.
    //
    // Handle arguments (slots 19, 20). The list holds one entry per argument,
    // as for slot 8. Where pArgHandles[i] is nonzero (i below nArgHandles),
    // argument i is the instance held by that object handle, and entry i of
    // the list is not read (it may be null); a handle with no instance is a
    // null argument. pArgHandles may be null, for no handle arguments. Such
    // an argument fits a parameter exactly when the parameter's type (seen
    // through by-reference) is assignable from the instance's runtime type,
    // and in no other way; host values keep their rules. A by-reference
    // parameter at a handle position puts its new value onto that handle.
    // An unknown handle there, an assembly handle, or nArgHandles beyond the
    // list's count answers DotNetInvokeFailed with a text naming the
    // argument (Argument 2 (handle 7) ...).
    //
    // The same for the other handles an operation names besides its first
    // (nReturnHandle, nResultHandle, nValueHandle): unknown, 0 where one is
    // needed, or an assembly handle answers the operation's failure code
    // with a text on the first handle. The first handle itself answers
    // DotNetFailed when unknown, as everywhere.
    //
    // Domains. A handle that receives a result is moved into the domain of
    // the handle whose operation makes it (its proxy replaced, as slot 4
    // replaces an object handle's), so a result in the isolated domain stays
    // there, and its handle answers DotNetFailed after UnLoad. A handle
    // argument whose instance lives in the other domain crosses by reference
    // when its class is a MarshalByRefObject, as a copy when it is
    // serializable, and otherwise the call answers DotNetInvokeFailed
    // (DotNetPropertyFailed for slot 22) with a text.
    //
    // Lifetime. The host destroys each handle it fills (slot 7). An instance
    // lives while a handle or a .NET reference holds it; destroying a handle,
    // or filling it with something else, never disposes the instance: call
    // Dispose (or Close) for that. Results and texts a handle handed out
    // before it was filled stay readable at least until its next operation:
    // results of the kind of operation that made them until the next such
    // operation, as for any handle, when the new instance is of the class of
    // the old; else until the handle is filled again or destroyed.
    //
    // Threads. An operation holds every handle it names for its whole length;
    // handles are taken in one order, so threads naming the same handles in
    // any order do not wait on each other for good.

    // slot 19: slot 8 with handle arguments (above) and a handle for the
    // result. A nonzero nReturnHandle (an object handle) receives the result
    // object itself, whatever its type, in place of what it held; null or
    // void leaves it with no instance. nReturnHandle may be nHandle itself
    // (sb = sb.Append(x)): the handle holds the result from then on, and the
    // list and value this call delivered stay readable at least until the
    // handle's next operation (above). *ppOutArgList and *ppReturnValue are delivered as by
    // slot 8 (a handle argument's entry in the list is its value after the
    // call where that has a host form, else a value of type none); with a
    // nonzero nReturnHandle, a result without a host form is no failure:
    // DotNetSuccess, with *ppReturnValue a value of type none. With no handle
    // arguments and nReturnHandle 0 it is slot 8, which is this operation.
    // Codes: those of slot 8, and DotNetInvokeFailed for a bad handle other
    // than nHandle (above).
    virtual EnumDotNetErrorCode DotNetObject_InvokeMethodWithHandles(uint64_t nHandle, const QelChar* lpMethodName,
                                                                     DotNetNS::IQelArgumentList* pInArgList,
                                                                     const uint64_t* pArgHandles, uint32_t nArgHandles,
                                                                     DotNetNS::IQelArgumentList** ppOutArgList,
                                                                     DotNetNS::IQelValue** ppReturnValue,
                                                                     uint64_t nReturnHandle) = 0;
    // slot 20: slot 4 with handle arguments (above): new StreamReader(stream).
    // The error text stays on the assembly handle, as for slot 4. With no
    // handle arguments it is slot 4, which is this operation. Codes: those of
    // slot 4, and DotNetInvokeFailed for a bad handle argument.
    virtual EnumDotNetErrorCode DotNetAssembly_CreateInstanceWithHandles(uint64_t nHandle, const QelChar* lpClassName,
                                                                         uint64_t nDotNetObjectHandle,
                                                                         DotNetNS::IQelArgumentList* pArgList,
                                                                         const uint64_t* pArgHandles,
                                                                         uint32_t nArgHandles) = 0;
    // slot 21: reads the property, as slot 10 does, and puts its value,
    // whatever its type, onto the object handle nResultHandle (which may be
    // nHandle) in place of what it held; null leaves it with no instance.
    // Codes: those of slot 10, and DotNetPropertyFailed for an unknown, 0 or
    // assembly nResultHandle (with a text).
    virtual EnumDotNetErrorCode DotNetObject_GetPropertyToHandle(uint64_t nHandle, const QelChar* lpPropertyName,
                                                                 uint64_t nResultHandle) = 0;
    // slot 22: sets the property to the instance nValueHandle holds (null
    // when it holds none). The instance fits when the property's type is
    // assignable from its runtime type; one that does not answers
    // DotNetPropertyFailed with a text. Codes: those of slot 9, and
    // DotNetPropertyFailed for an unknown, 0 or assembly nValueHandle.
    virtual EnumDotNetErrorCode DotNetObject_SetPropertyFromHandle(uint64_t nHandle, const QelChar* lpPropertyName,
                                                                   uint64_t nValueHandle) = 0;
    // slot 23: the handle's instance as a host value, by the rules for
    // results (text, numbers, enumerations as their integers, Guid, arrays,
    // ...). The value belongs to the handle and stays valid until its next
    // slot 23, or until the handle is destroyed.
    //   DotNetSuccess
    //   DotNetFailed            unknown handle
    //   DotNetNoInstance        no instance (or the handle stands for a
    //                           static class)
    //   DotNetReturnValueFailed the instance has no host form; *ppValue is
    //                           not written
    virtual EnumDotNetErrorCode DotNetObject_GetValue(uint64_t nHandle, DotNetNS::IQelValue** ppValue) = 0;

    // slot 24: a way out of a call. It never waits for the handle: when
    // another thread's operation is running on nHandle, that operation ends
    // as soon as the runtime lets it and answers DotNetInvokeFailed
    // (DotNetPropertyFailed for a property or element operation) with the
    // error text "The call was interrupted."; that thread calls on, and the
    // handle stays usable. With nothing running on the handle, or for a
    // handle that names no object, or from inside the call running on the
    // handle (on its own thread), it does nothing. A call blocked in native
    // code (a file read, a native library's wait) ends only when it returns
    // to managed code.
    virtual void DotNetObject_Interrupt(uint64_t nHandle) = 0;
};

}  // namespace DotNetFrameworkInvokerNS

// The library's one export. Returns the process-wide invoker, the same pointer
// on every call; the host never deletes it. The first call starts the managed
// runtime (or joins the one the process already runs) and loads the managed
// half from the directory of the library. When that fails the invoker is
// still returned: slots 1 and 6 answer 0, every operation with a result code
// answers DotNetFailed, and the others do nothing.
extern "C" DotNetFrameworkInvokerNS::IDotNetFrameworkInvoker* CreateDotNetInvoker();
