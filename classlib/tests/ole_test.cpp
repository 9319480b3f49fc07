// OLE automation: the dispatch driver's argument marshalling, results and
// exceptions against a recording IDispatch, the message filter, and the
// whole path from a ProgID under HKEY_CLASSES_ROOT to a running or a new
// automation object.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "clx/ole.h"
#include "clx/sync.h"
#include "clx/thread.h"
#include "testing/gui_test.h"

namespace {

// A global test environment that ends OLE once, after all the tests, while each OleTest set-up
// initialises it.
class OleEnvironment : public ::testing::Environment {
public:
  void TearDown() override { AfxOleTerm(); }
};
// Registered during static initialisation; gtest owns the environment from then on.
[[maybe_unused]] auto* const g_oleEnvironment = ::testing::AddGlobalTestEnvironment(new OleEnvironment);

class OleTest : public GuiTest {
protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (HasFatalFailure()) return;  // no window can be made (GuiTest::SetUp)
    // OLE is initialised only after the GUI fixture has succeeded.
    ASSERT_TRUE(AfxOleInit());
  }
};

// An automation object that records every call and answers as told.
class FakeDispatch final : public IDispatch {
public:
  // One recorded Invoke.
  struct Call {
    DISPID id;
    WORD flags;
    std::vector<clx::Variant> args;  // in the caller's order
    // The named argument DISPIDs, in the order they were passed.
    std::vector<DISPID> named;
  };
  std::vector<Call> calls;
  // Copied into the caller's result on success, so the object keeps its own value.
  clx::Variant answer;
  // Returned from Invoke when it is not S_OK and `raise` is false.
  HRESULT failure = S_OK;
  // DISP_E_EXCEPTION with these, when `raise`.
  bool raise = false;
  // When true, only pfnDeferredFillIn is set, so the caller must call FillIn to get the error.
  bool deferred = false;
  SCODE scode = 0;
  WORD wCode = 0;
  const wchar_t* description = L"";
  // Starts at 1 for the owner: the test frame for objects on the stack, FakeFactory for those it
  // makes.
  LONG refs = 1;
  // Set only for heap objects that FakeFactory makes; stack objects are never deleted.
  bool deleteAtZero = false;

  // Both interfaces are answered with the same pointer, and each success adds a reference.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (::IsEqualIID(iid, IID_IUnknown) || ::IsEqualIID(iid, IID_IDispatch)) {
      *out = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(::InterlockedIncrement(&refs)); }
  ULONG STDMETHODCALLTYPE Release() override {
    LONG left = ::InterlockedDecrement(&refs);
    if (left == 0 && deleteAtZero) delete this;
    return static_cast<ULONG>(left);
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  // Each call is recorded first, so failing calls appear in `calls` too.
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO* info, UINT*) override {
    Call call{id, flags, {}, {}};
    // DISPPARAMS keeps the last argument first, so walking the array backwards restores the
    // caller's order; with cArgs 3 this reads indices 2, 1, 0.
    for (UINT i = params->cArgs; i-- > 0;) call.args.emplace_back(params->rgvarg[i]);
    call.named.assign(params->rgdispidNamedArgs, params->rgdispidNamedArgs + params->cNamedArgs);
    calls.push_back(std::move(call));
    // An exception takes precedence over `failure` and over `answer`.
    if (raise) {
      *info = EXCEPINFO{};
      if (deferred) {
        info->pfnDeferredFillIn = &FillIn;
      } else {
        info->scode = scode;
        info->wCode = wCode;
        info->bstrDescription = ::SysAllocString(description);
        info->bstrSource = ::SysAllocString(L"Fake");
      }
      return DISP_E_EXCEPTION;
    }
    if (failure != S_OK) return failure;
    // `result` is null when the caller asks for no result.
    if (result) ::VariantCopy(result, &answer);
    return S_OK;
  }

  // The deferred filler gives E_ACCESSDENIED with its text and clears its own pointer.
  static HRESULT STDMETHODCALLTYPE FillIn(EXCEPINFO* info) {
    info->scode = E_ACCESSDENIED;
    info->bstrDescription = ::SysAllocString(L"filled in later");
    info->pfnDeferredFillIn = nullptr;
    return S_OK;
  }
};

// Reads the BSTR by its stored length, and treats a null BSTR as empty text.
std::wstring Wide(const VARIANT& v) { return v.bstrVal ? std::wstring(v.bstrVal, ::SysStringLen(v.bstrVal)) : L""; }

// ---------------------------------------------------------------- marshalling

TEST_F(OleTest, InvokeHelperPassesTypedArgumentsInTheirOrder) {
  FakeDispatch object, other;
  // FALSE: the driver does not release the object when it goes away, as the release test below
  // shows.
  COleDispatchDriver driver(&object, FALSE);
  clx::Variant index(3L);
  // 0xE9 is e-acute in code page 1252: the ANSI text reaches the object as UTF-16.
  driver.InvokeHelper(15, DISPATCH_METHOD, VT_EMPTY, nullptr,
                      {clx::Arg::Str("C:\\Caf\xE9\\x.cat"), clx::Arg::I4(-7), clx::Arg::Bool(true),
                       clx::Arg::Dispatch(&other), clx::Arg::Variant(index), clx::Arg::Str(nullptr)});
  ASSERT_EQ(object.calls.size(), 1u);
  const FakeDispatch::Call& call = object.calls[0];
  EXPECT_EQ(call.id, 15);
  EXPECT_EQ(call.flags, DISPATCH_METHOD);
  EXPECT_TRUE(call.named.empty());
  ASSERT_EQ(call.args.size(), 6u);
  EXPECT_EQ(call.args[0].vt, VT_BSTR);
  EXPECT_EQ(Wide(call.args[0]), L"C:\\Caf\u00E9\\x.cat");
  EXPECT_EQ(call.args[1].vt, VT_I4);
  EXPECT_EQ(call.args[1].lVal, -7);
  EXPECT_EQ(call.args[2].vt, VT_BOOL);
  EXPECT_EQ(call.args[2].boolVal, VARIANT_TRUE);
  EXPECT_EQ(call.args[3].vt, VT_DISPATCH);
  EXPECT_EQ(call.args[3].pdispVal, &other);
  EXPECT_EQ(call.args[4].vt, VT_I4);
  EXPECT_EQ(call.args[4].lVal, 3);
  EXPECT_EQ(call.args[5].vt, VT_BSTR);
  EXPECT_EQ(Wide(call.args[5]), L"");
  object.calls.clear();  // the recorded copy held a reference to `other`
  EXPECT_EQ(other.refs, 1) << "the call gave back the reference it took";

  // For a property put, the value goes as the argument named DISPID_PROPERTYPUT.
  driver.InvokeHelper(0x60020009, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr, {clx::Arg::Bool(false)});
  ASSERT_EQ(object.calls.size(), 1u);
  EXPECT_EQ(object.calls[0].named, std::vector<DISPID>{DISPID_PROPERTYPUT}) << "the value is the named argument";
  EXPECT_EQ(object.calls[0].args[0].boolVal, VARIANT_FALSE);
  // A put with no value throws before the object is called, and leaves the object's references
  // unchanged.
  EXPECT_THROW(driver.InvokeHelper(0x60020009, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr, {}), COleException);
  EXPECT_EQ(object.refs, 1);
}

TEST_F(OleTest, InvokeHelperConvertsTheResultToTheAskedType) {
  FakeDispatch object, child;
  COleDispatchDriver driver(&object, FALSE);

  object.answer = clx::Variant("C:\\Catalogs\\Studio.cat");
  CString path;
  // The BSTR result comes back as a CString.
  driver.InvokeHelper(8, DISPATCH_PROPERTYGET, VT_BSTR, &path);
  EXPECT_EQ(path, "C:\\Catalogs\\Studio.cat");
  EXPECT_EQ(object.calls.back().flags, DISPATCH_PROPERTYGET);
  EXPECT_TRUE(object.calls.back().args.empty());

  struct Case {
    VARIANT answer;
    long asLong;
    BOOL asBool;
  };
  // The cases: VT_I2 5 gives 5 and TRUE, VT_I4 0 gives 0 and FALSE, VARIANT_TRUE gives -1 and
  // TRUE, and VT_R8 2.6 gives 3 and TRUE.
  VARIANT i2{}, i4{}, boolean{}, real{};
  i2.vt = VT_I2, i2.iVal = 5;
  i4.vt = VT_I4, i4.lVal = 0;
  boolean.vt = VT_BOOL, boolean.boolVal = VARIANT_TRUE;
  real.vt = VT_R8, real.dblVal = 2.6;
  for (const Case& c : {Case{i2, 5, TRUE}, Case{i4, 0, FALSE}, Case{boolean, -1, TRUE}, Case{real, 3, TRUE}}) {
    SCOPED_TRACE(c.answer.vt);
    object.answer = clx::Variant(c.answer);
    // Both outputs start at 99, so each check proves the call overwrote them.
    long asLong = 99;
    BOOL asBool = 99;
    driver.InvokeHelper(3, DISPATCH_PROPERTYGET, VT_I4, &asLong);
    driver.InvokeHelper(0x60020009, DISPATCH_PROPERTYGET, VT_BOOL, &asBool);
    EXPECT_EQ(asLong, c.asLong);
    EXPECT_EQ(asBool, c.asBool);
  }

  // An object result is a reference the caller owns; "no object" is null.
  object.answer = clx::Variant(static_cast<IDispatch*>(&child));
  IDispatch* got = nullptr;
  driver.InvokeHelper(16, DISPATCH_PROPERTYGET, VT_DISPATCH, &got);
  EXPECT_EQ(got, &child);
  object.answer.Clear();
  // One reference is the test's own and one belongs to `got`, which the caller must release.
  EXPECT_EQ(child.refs, 2);
  got->Release();
  // The answer is now empty, which comes back as a null object.
  driver.InvokeHelper(16, DISPATCH_PROPERTYGET, VT_DISPATCH, &got);
  EXPECT_EQ(got, nullptr);

  clx::Variant whole;
  object.answer = clx::Variant(7L);
  // VT_VARIANT hands back the whole result, type included.
  driver.InvokeHelper(7, DISPATCH_PROPERTYGET, VT_VARIANT, &whole);
  EXPECT_EQ(whole.vt, VT_I4);
  EXPECT_EQ(whole.lVal, 7);

  object.answer = clx::Variant("not a number");
  long count = 0;
  try {
    driver.InvokeHelper(3, DISPATCH_PROPERTYGET, VT_I4, &count);
    ADD_FAILURE() << "a result of the wrong type was taken";
  } catch (const COleException& e) {
    EXPECT_EQ(e.m_sc, DISP_E_TYPEMISMATCH);
  }
  object.answer.Clear();
  // Back to one reference, so no call kept `child` alive.
  EXPECT_EQ(child.refs, 1);
}

TEST_F(OleTest, InvokeHelperThrowsTheObjectsErrorsAndReleasesItsArguments) {
  FakeDispatch object, argument;
  COleDispatchDriver driver(&object, FALSE);
  object.raise = true;
  object.scode = static_cast<SCODE>(0x80040201);
  object.description = L"The catalog is locked \u00E9";
  try {
    driver.InvokeHelper(30, DISPATCH_METHOD, VT_EMPTY, nullptr, {clx::Arg::Dispatch(&argument)});
    ADD_FAILURE() << "no exception";
  } catch (const COleDispatchException& e) {
    EXPECT_EQ(e.m_scError, static_cast<SCODE>(0x80040201));
    // The UTF-16 description arrives as ANSI text, with e-acute as 0xE9.
    EXPECT_EQ(e.m_strDescription, "The catalog is locked \xE9");
    EXPECT_EQ(e.m_strSource, "Fake");
  }
  object.calls.clear();
  // The argument's reference was released even though the call threw.
  EXPECT_EQ(argument.refs, 1);

  object.scode = 0;
  object.wCode = 1001;
  object.description = L"";
  try {
    driver.InvokeHelper(30, DISPATCH_METHOD, VT_EMPTY, nullptr);
    ADD_FAILURE() << "no exception";
  } catch (const COleDispatchException& e) {
    // With scode zero, the error is reported through wCode.
    EXPECT_EQ(e.m_scError, 0);
    EXPECT_EQ(e.m_wCode, 1001);
  }

  object.deferred = true;
  try {
    driver.InvokeHelper(30, DISPATCH_METHOD, VT_EMPTY, nullptr);
    ADD_FAILURE() << "no exception";
  } catch (const COleDispatchException& e) {
    // The driver ran the deferred filler before building the exception.
    EXPECT_EQ(e.m_scError, E_ACCESSDENIED);
    EXPECT_EQ(e.m_strDescription, "filled in later");
  }

  object.raise = false;
  object.failure = DISP_E_MEMBERNOTFOUND;
  try {
    long value = 0;
    driver.InvokeHelper(99, DISPATCH_PROPERTYGET, VT_I4, &value);
    ADD_FAILURE() << "no exception";
  } catch (const COleException& e) {
    // A failure with no exception information becomes a COleException carrying the HRESULT.
    EXPECT_EQ(e.m_sc, DISP_E_MEMBERNOTFOUND);
  }

  COleDispatchDriver empty;
  // A driver with no dispatch pointer throws instead of calling.
  EXPECT_THROW(empty.InvokeHelper(1, DISPATCH_METHOD, VT_EMPTY, nullptr), COleException);
}

TEST_F(OleTest, DriverReleasesOnlyWhatItWasGivenToRelease) {
  FakeDispatch object;
  {
    COleDispatchDriver borrowed(&object, FALSE);
  }
  // A driver given FALSE leaves the count as it found it.
  EXPECT_EQ(object.refs, 1);
  // This extra reference is the one `owner` will hold.
  object.AddRef();
  {
    COleDispatchDriver owner;
    owner.AttachDispatch(&object);
    // The copy adds a reference of its own, giving 3.
    COleDispatchDriver copy(owner);
    EXPECT_EQ(object.refs, 3);
    copy.ReleaseDispatch();
    EXPECT_EQ(copy.m_lpDispatch, nullptr);
    EXPECT_EQ(object.refs, 2);
    // Detaching hands the driver's reference to `kept` without releasing it.
    IDispatch* kept = owner.DetachDispatch();
    EXPECT_EQ(kept, &object);
    EXPECT_EQ(object.refs, 2);
    // Reattached with TRUE, the reference is released when `owner` leaves the scope, so the count
    // ends at 1.
    owner.AttachDispatch(kept, TRUE);
  }
  EXPECT_EQ(object.refs, 1);
}

// ---------------------------------------------------------------- message filter

TEST_F(OleTest, TheApplicationsMessageFilterIsRegisteredAndRetriesABusyServer) {
  COleMessageFilter* filter = AfxOleGetMessageFilter();
  ASSERT_NE(filter, nullptr);
  IMessageFilter* current = nullptr;
  // Registering null hands back the current filter; it is put back before the returned pointer is
  // released.
  ASSERT_EQ(::CoRegisterMessageFilter(nullptr, &current), S_OK);
  EXPECT_EQ(current, static_cast<IMessageFilter*>(filter));
  ::CoRegisterMessageFilter(current, nullptr);
  if (current) current->Release();

  // The value RetryRejectedCall returns to cancel the call.
  constexpr DWORD kCancel = 0xFFFFFFFF;
  struct Case {
    const char* what;
    DWORD delay, retry;
    BOOL busyDialog;
    DWORD waited, reject, answer;
  } cases[] = {
      {"busy, within the delay", 8000, 5000, TRUE, 100, SERVERCALL_RETRYLATER, 5000},
      {"busy past the delay: the dialog's place", 8000, 5000, TRUE, 8000, SERVERCALL_RETRYLATER, kCancel},
      {"no busy dialog: patience", 5000, 500, FALSE, 60000, SERVERCALL_RETRYLATER, 500},
      {"refused outright", 5000, 500, FALSE, 0, SERVERCALL_REJECTED, kCancel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    filter->SetMessagePendingDelay(c.delay);
    filter->SetRetryReply(c.retry);
    filter->EnableBusyDialog(c.busyDialog);
    // For example, busy after 100 ms with an 8000 ms delay gives the 5000 ms retry, but busy after
    // 8000 ms cancels; with no busy dialog, the retry reply stands whatever the wait.
    EXPECT_EQ(filter->RetryRejectedCall(nullptr, c.waited, c.reject), c.answer);
    EXPECT_EQ(filter->MessagePending(nullptr, c.waited, PENDINGTYPE_TOPLEVEL),
              static_cast<DWORD>(PENDINGMSG_WAITDEFPROCESS));
  }
  // The filter belongs to the application, so later tests see the settings left here; these are
  // the ones set back.
  filter->SetMessagePendingDelay(8000);
  filter->SetRetryReply(5000);
  filter->EnableBusyDialog(TRUE);
}

// Adds 1 to the result if AfxOleInit succeeds and 2 if a filter exists, so 3 means both and 0
// means neither.
UINT OleInitInMultithreadedApartment(void* result) {
  ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  *static_cast<int*>(result) = (AfxOleInit() ? 1 : 0) + (AfxOleGetMessageFilter() ? 2 : 0);
  AfxOleTerm();
  ::CoUninitialize();
  return 0;
}

TEST_F(OleTest, OleInitFailsOnAThreadThatChoseTheMultithreadedApartment) {
  int result = -1;
  // The thread starts suspended so auto-delete can be switched off before it runs, which keeps `t`
  // and its handle valid for the wait and the delete.
  CWinThread* t = AfxBeginThread(&OleInitInMultithreadedApartment, &result, THREAD_PRIORITY_NORMAL, 0,
                                 CREATE_SUSPENDED);
  ASSERT_NE(t, nullptr);
  t->m_bAutoDelete = false;
  t->ResumeThread();
  // The wait still handles sent messages, and gives up after 20 seconds.
  ASSERT_EQ(clx::WaitServicingSent(t->m_hThread, 20000), WAIT_OBJECT_0);
  delete t;
  EXPECT_EQ(result, 0) << "no OLE and no filter";
}

// ---------------------------------------------------------------- the automation path

// {6E1D5B2A-4C3F-4B8E-9A71-2D5C0F3E8B14}
const CLSID kFakeClsid = {0x6e1d5b2a, 0x4c3f, 0x4b8e, {0x9a, 0x71, 0x2d, 0x5c, 0x0f, 0x3e, 0x8b, 0x14}};
// The text form of kFakeClsid, written into the registry below.
const char kFakeClsidText[] = "{6E1D5B2A-4C3F-4B8E-9A71-2D5C0F3E8B14}";
const char kFakeProgId[] = "Tessaline.TestAutomation";

// Makes the objects CoCreateInstance asks for, and keeps them for the test.
class FakeFactory : public IClassFactory {
public:
  // Every instance made; the factory keeps one reference to each until it is destroyed.
  std::vector<FakeDispatch*> made;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (::IsEqualIID(iid, IID_IUnknown) || ::IsEqualIID(iid, IID_IClassFactory)) {
      *out = static_cast<IClassFactory*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // Fixed counts: the factory lives on the test's stack and is never deleted through COM.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    // Aggregation is refused.
    if (outer) return CLASS_E_NOAGGREGATION;
    auto* object = new FakeDispatch;
    object->deleteAtZero = true;
    object->answer = clx::Variant(42L);
    made.push_back(object);
    object->AddRef();  // the factory's own, for the test to look at
    HRESULT hr = object->QueryInterface(iid, out);
    // The new object starts at 1, goes to 2 with AddRef and to 3 with a successful QueryInterface,
    // then back to 2: the factory's reference plus the caller's. If the query fails, only the
    // factory's is left.
    object->Release();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

  ~FakeFactory() {
    // Each release drops the factory's reference; deleteAtZero frees the object once no other
    // reference is left.
    for (FakeDispatch* object : made) object->Release();
  }
};

// Runs its action when the test leaves its scope, however it leaves.
struct Revoker {
  std::function<void()> action;
  ~Revoker() { action(); }
};

// The ProgID under HKEY_CLASSES_ROOT, where CLSIDFromProgID looks (not
// HKCU\Software\Classes), for the life of the test.
class ProgIdRegistration {
public:
  ProgIdRegistration() {
    HKEY key = nullptr;
    std::string path = std::string(kFakeProgId) + "\\CLSID";
    // `ok` holds only if the key was created and its default value was written; sizeof counts the
    // text's terminating null.
    ok = ::RegCreateKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) ==
             ERROR_SUCCESS &&
         ::RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(kFakeClsidText),
                          sizeof kFakeClsidText) == ERROR_SUCCESS;
    if (key) ::RegCloseKey(key);
  }
  ~ProgIdRegistration() {
    ::RegDeleteKeyA(HKEY_CLASSES_ROOT, (std::string(kFakeProgId) + "\\CLSID").c_str());
    ::RegDeleteKeyA(HKEY_CLASSES_ROOT, kFakeProgId);
  }
  bool ok = false;
};

TEST_F(OleTest, AutomationServerIsFoundByProgIdAndDrivenWhetherRunningOrNew) {
  COleDispatchDriver missing;
  // Starting from S_OK lets the FAILED checks prove CreateDispatch filled in the error.
  COleException error(S_OK);
  EXPECT_FALSE(missing.CreateDispatch("Tessaline.NotInstalled", &error));
  EXPECT_TRUE(FAILED(error.m_sc));
  EXPECT_EQ(missing.m_lpDispatch, nullptr);

  ProgIdRegistration registration;
  ASSERT_TRUE(registration.ok);
  CLSID clsid{};
  ASSERT_EQ(::CLSIDFromProgID(L"Tessaline.TestAutomation", &clsid), S_OK);
  EXPECT_TRUE(::IsEqualCLSID(clsid, kFakeClsid));

  // Not running, and no server yet: nothing to attach to, nothing to create.
  IUnknown* running = nullptr;
  EXPECT_TRUE(FAILED(::GetActiveObject(clsid, nullptr, &running)));
  COleDispatchDriver none;
  // The ProgID now resolves, but no class object is registered, so creation still fails.
  EXPECT_FALSE(none.CreateDispatch(kFakeProgId, &error));
  EXPECT_TRUE(FAILED(error.m_sc));

  FakeFactory factory;
  DWORD classCookie = 0;
  // From here CreateDispatch can reach this stack factory through the class id.
  ASSERT_EQ(::CoRegisterClassObject(clsid, &factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &classCookie), S_OK);
  // A failed assertion below must not leave COM holding the factory on this
  // frame: it would call into it after the test ended.
  Revoker revokeClass{[&] {
    if (classCookie) ::CoRevokeClassObject(classCookie);
  }};

  // A new instance, made through the ProgID.
  {
    COleDispatchDriver app;
    // On failure, the HRESULT is printed in hex.
    ASSERT_TRUE(app.CreateDispatch(kFakeProgId, &error)) << std::hex << error.m_sc;
    ASSERT_EQ(factory.made.size(), 1u);
    long count = 0;
    app.InvokeHelper(3, DISPATCH_PROPERTYGET, VT_I4, &count);
    EXPECT_EQ(count, 42);
    clx::Variant emptyText("");
    app.InvokeHelper(15, DISPATCH_METHOD, VT_EMPTY, nullptr,
                     {clx::Arg::Str("C:\\Studio.cat"), clx::Arg::Variant(emptyText)});
    // Two calls were recorded: the property get and the method.
    ASSERT_EQ(factory.made[0]->calls.size(), 2u);
    EXPECT_EQ(Wide(factory.made[0]->calls[1].args[0]), L"C:\\Studio.cat");
  }

  // A running instance, registered as the active object of its class, is
  // the one attached to: no second instance is made.
  FakeDispatch* instance = factory.made[0];
  DWORD activeCookie = 0;
  Revoker revokeActive{[&] {
    if (activeCookie) ::RevokeActiveObject(activeCookie, nullptr);
  }};
  ASSERT_EQ(::RegisterActiveObject(instance, clsid, ACTIVEOBJECT_STRONG, &activeCookie), S_OK);
  ASSERT_EQ(::GetActiveObject(clsid, nullptr, &running), S_OK);
  IDispatch* dispatch = nullptr;
  ASSERT_EQ(running->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)), S_OK);
  running->Release();
  {
    COleDispatchDriver app;
    // The driver takes over the reference from QueryInterface and releases it when it leaves
    // scope.
    app.AttachDispatch(dispatch);
    app.InvokeHelper(30, DISPATCH_METHOD, VT_EMPTY, nullptr, {clx::Arg::Str("C:\\Images\\DSC_0001.tif")});
  }
  // The third recorded call reached the instance that already existed.
  ASSERT_EQ(instance->calls.size(), 3u);
  EXPECT_EQ(instance->calls[2].id, 30);
  EXPECT_EQ(Wide(instance->calls[2].args[0]), L"C:\\Images\\DSC_0001.tif");
  EXPECT_EQ(factory.made.size(), 1u);

  // std::exchange zeroes each cookie, so the Revokers do nothing after these explicit revocations.
  EXPECT_EQ(::RevokeActiveObject(std::exchange(activeCookie, 0), nullptr), S_OK);
  EXPECT_EQ(::CoRevokeClassObject(std::exchange(classCookie, 0)), S_OK);
  EXPECT_EQ(instance->refs, 1) << "every reference but the factory's was released";
}

}  // namespace
