// What the fake automation servers of the tests share: the IUnknown and
// IDispatch plumbing of their objects (each answers Invoke itself), a class
// factory that makes the application object, the program id registered
// while a test runs, and OLE ended after the last test.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "clx/ole.h"

namespace clx::test {

class OleTermEnvironment : public ::testing::Environment {
public:
    void TearDown() override { AfxOleTerm(); }
};
inline auto* const g_oleTermEnvironment = ::testing::AddGlobalTestEnvironment(new OleTermEnvironment);

// An automation object with no type information: one reference when made,
// deleted at the last Release.
class CFakeDispatch : public IDispatch {
public:
    CFakeDispatch() = default;
    CFakeDispatch(const CFakeDispatch&) = delete;
    CFakeDispatch& operator=(const CFakeDispatch&) = delete;
    virtual ~CFakeDispatch() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (::IsEqualIID(iid, IID_IUnknown) || ::IsEqualIID(iid, IID_IDispatch)) {
            *out = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refs_); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const LONG left = --refs_;
        if (left == 0)
            delete this;
        return static_cast<ULONG>(left);
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override
    {
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }

private:
    LONG refs_ = 1;
};

// The class object of a fake server, kept by the test (its references are
// not counted). `make` gives the new application object with one
// reference, or a failure to answer with.
class CFakeClassFactory : public IClassFactory {
public:
    explicit CFakeClassFactory(std::function<HRESULT(IDispatch** made)> make) : make_(std::move(make)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (::IsEqualIID(iid, IID_IUnknown) || ::IsEqualIID(iid, IID_IClassFactory)) {
            *out = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override
    {
        *out = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        IDispatch* app = nullptr;
        const HRESULT made = make_(&app);
        if (FAILED(made))
            return made;
        const HRESULT hr = app->QueryInterface(iid, out);
        app->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

private:
    std::function<HRESULT(IDispatch**)> make_;
};

// "<progId>\CLSID" under HKEY_CLASSES_ROOT naming the fake server's class
// for the life of the object.
class CProgIdRegistration {
public:
    CProgIdRegistration(std::string progId, const std::string& clsidText) : progId_(std::move(progId))
    {
        HKEY key = nullptr;
        ok = ::RegCreateKeyExA(HKEY_CLASSES_ROOT, (progId_ + "\\CLSID").c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                               &key, nullptr) == ERROR_SUCCESS &&
             ::RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(clsidText.c_str()),
                              static_cast<DWORD>(clsidText.size() + 1)) == ERROR_SUCCESS;
        if (key)
            ::RegCloseKey(key);
    }
    ~CProgIdRegistration()
    {
        ::RegDeleteKeyA(HKEY_CLASSES_ROOT, (progId_ + "\\CLSID").c_str());
        ::RegDeleteKeyA(HKEY_CLASSES_ROOT, progId_.c_str());
    }
    CProgIdRegistration(const CProgIdRegistration&) = delete;
    CProgIdRegistration& operator=(const CProgIdRegistration&) = delete;

    bool ok = false;

private:
    std::string progId_;
};

}  // namespace clx::test
