// A fake outside image editor for the tests: an automation server written
// here that logs every call it gets, registered under the editor's program id
// in the test prefix while a test runs.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/external_editor/win/photoshop_automation.h"
#include "clx/ole.h"
#include "testing/fake_automation.h"

namespace fake_editor {

// Turns a string argument into narrow text for the log. Any other variant type, or a null BSTR,
// logs as "?", so a wrong argument makes the expected call lists fail rather than match by
// accident.
inline std::string Narrow(const VARIANT& v)
{
    if (v.vt != VT_BSTR || !v.bstrVal)
        return "?";
    return std::string(clx::BstrToAnsi(v.bstrVal));
}

// Unpacks a four-character code sent as a 32-bit integer, highest byte first. A code thus logs as
// its four letters, trailing spaces included as in "Nm  ". A non-integer argument logs as "?".
inline std::string CodeText(const VARIANT& v)
{
    if (v.vt != VT_I4)
        return "?";
    const uint32_t code = static_cast<uint32_t>(v.lVal);
    return {static_cast<char>(code >> 24), static_cast<char>(code >> 16), static_cast<char>(code >> 8),
            static_cast<char>(code)};
}

// What a successful hand-over asks of the editor, in order: hidden while its
// version is read, shown, the file opened, duplicated into a new document
// named after string "Untitled", the opened one closed.
inline const std::vector<std::string> kHandOverCalls = {
    "app.SetVisible(false)",
    "app.GetVersion",
    "app.SetVisible(true)",
    "app.GetVisible",
    "app.MakeControlObject",
    "app.Open",
    "app.MakeReference",
    "reference.PutEnumerated(Dcmn, Ordn, Trgt)",
    "app.MakeDescriptor",
    "descriptor.PutReference(null, reference)",
    "descriptor.PutString(Nm  , Untitled)",
    "control.ExecuteAction(Dplc, descriptor, 2)",
    "document.Close",
};

// What the fake editor does, and what it was asked.
struct Editor {
    // What GetVersion answers. The version test sets it on both sides of the lowest version the
    // hand-off accepts.
    std::string version = "14.0";
    // When false, SetVisible(true) still leaves visible false, so GetVisible reports an editor
    // that cannot be shown.
    bool showable = true;
    bool failOpen = false;
    bool failDuplicate = false;
    // A failing code here makes the class factory refuse to create the application object,
    // returning this code.
    HRESULT refuseCreation = S_OK;
    int made = 0;  // instances the factory made

    std::vector<std::string> log;
    bool visible = true;
    // Each FakeObject's constructor adds one and its destructor takes one away, so 0 after a run
    // means every automation object was released.
    int alive = 0;  // objects not yet released
    std::string openedPath;
    // Whether the file was read-only at the moment Open was called.
    bool openedReadOnly = false;
    // The last descriptor and reference handed out. They are not owned and are only compared by
    // pointer with later arguments.
    IDispatch* descriptor = nullptr;
    IDispatch* reference = nullptr;
};

// One dispatch object of the fake editor. kind_ chooses which members it answers and prefixes each
// log line, as "app.Open".
class FakeObject final : public clx::test::CFakeDispatch {
public:
    FakeObject(Editor& editor, const char* kind) : editor_(editor), kind_(kind) { ++editor_.alive; }
    ~FakeObject() override { --editor_.alive; }

    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                     EXCEPINFO* info, UINT*) override
    {
        std::vector<VARIANT> args;  // in the caller's order
        // DISPPARAMS holds the arguments last first, so walking rgvarg backwards puts args[0] as
        // the first argument of the call.
        for (UINT i = params->cArgs; i-- > 0;)
            args.push_back(params->rgvarg[i]);
        const std::string kind = kind_;
        const auto logCall = [&](const std::string& text) { editor_.log.push_back(kind + "." + text); };
        // Creates a child object of the given kind and hands it out through the result VARIANT.
        // When the caller asked for no result, the child is released at once so the alive count
        // stays balanced.
        const auto give = [&](const char* childKind) {
            auto* child = new FakeObject(editor_, childKind);
            if (result) {
                result->vt = VT_DISPATCH;
                result->pdispVal = child;
            } else {
                child->Release();
            }
            return child;
        };
        // Fails a call the way a refusing server does. It fills an EXCEPINFO with E_FAIL and a
        // description and returns DISP_E_EXCEPTION, which MFC's dispatch driver raises as a
        // COleDispatchException.
        const auto raise = [&]() {
            *info = EXCEPINFO{};
            info->scode = E_FAIL;
            info->bstrDescription = ::SysAllocString(L"refused");
            return DISP_E_EXCEPTION;
        };
        if (kind == "app") {
            switch (id) {
            case 0x60020009:
                // One member id serves both as SetVisible (a property put) and as GetVisible; only
                // the flags tell the two apart.
                if (flags & DISPATCH_PROPERTYPUT) {
                    const bool show = args.size() == 1 && args[0].vt == VT_BOOL && args[0].boolVal != VARIANT_FALSE;
                    logCall(show ? "SetVisible(true)" : "SetVisible(false)");
                    editor_.visible = show && editor_.showable;
                    return S_OK;
                }
                logCall("GetVisible");
                result->vt = VT_BOOL;
                result->boolVal = editor_.visible ? VARIANT_TRUE : VARIANT_FALSE;
                return S_OK;
            case 0x60020000: {
                logCall("GetVersion");
                clx::Variant text(editor_.version.c_str());
                return ::VariantCopy(result, &text);
            }
            case 0x60020002: {
                // The path and its read-only state are recorded, and Open is logged, before
                // failOpen is checked. A failed open therefore still shows in the log.
                editor_.openedPath = args.empty() ? "" : Narrow(args[0]);
                logCall("Open");
                const DWORD attributes = ::GetFileAttributesA(editor_.openedPath.c_str());
                editor_.openedReadOnly =
                    attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
                if (editor_.failOpen)
                    return raise();
                give("document");
                return S_OK;
            }
            case 0x60020005:
                logCall("MakeControlObject");
                give("control");
                return S_OK;
            case 0x60020006:
                logCall("MakeDescriptor");
                editor_.descriptor = give("descriptor");
                return S_OK;
            case 0x60020008:
                logCall("MakeReference");
                editor_.reference = give("reference");
                return S_OK;
            case 0x60020001:
                logCall("Quit");
                return S_OK;
            }
        } else if (kind == "reference" && id == 0x6002000C && args.size() == 3) {
            logCall("PutEnumerated(" + CodeText(args[0]) + ", " + CodeText(args[1]) + ", " + CodeText(args[2]) + ")");
            return S_OK;
        } else if (kind == "descriptor" && id == 0x6002001A && args.size() == 2) {
            // The reference argument counts only when it is the very object MakeReference handed
            // out. Anything else logs as "?" and breaks the expected list.
            const bool ours = args[1].vt == VT_DISPATCH && args[1].pdispVal == editor_.reference;
            logCall("PutReference(" + CodeText(args[0]) + (ours ? ", reference)" : ", ?)"));
            return S_OK;
        } else if (kind == "descriptor" && id == 0x6002000E && args.size() == 2) {
            logCall("PutString(" + CodeText(args[0]) + ", " + Narrow(args[1]) + ")");
            return S_OK;
        } else if (kind == "control" && id == 0x60020000 && args.size() == 3) {
            const bool ours = args[1].vt == VT_DISPATCH && args[1].pdispVal == editor_.descriptor;
            // The third argument logs as -1 when it is not an integer.
            logCall("ExecuteAction(" + CodeText(args[0]) + (ours ? ", descriptor, " : ", ?, ") +
                    std::to_string(args[2].vt == VT_I4 ? args[2].lVal : -1) + ")");
            if (editor_.failDuplicate)
                return raise();
            give("duplicate");
            return S_OK;
        } else if (kind == "document" && id == 0x60020001) {
            logCall("Close");
            return S_OK;
        }
        // Any member not matched above, including unlisted ids on "app", is logged with its id and
        // refused. An unexpected call thus shows up in the log.
        logCall("unknown " + std::to_string(id));
        return DISP_E_MEMBERNOTFOUND;
    }

private:
    Editor& editor_;
    const char* kind_;
};

// {3C1E8F52-7A4D-4E0B-B6A3-91D2C75E0F36}
inline const CLSID kFakeEditorClsid = {0x3c1e8f52, 0x7a4d, 0x4e0b, {0xb6, 0xa3, 0x91, 0xd2, 0xc7, 0x5e, 0x0f, 0x36}};
// The same class id as text, used for the program id's registration. It must stay equal to
// kFakeEditorClsid.
inline constexpr char kFakeEditorClsidText[] = "{3C1E8F52-7A4D-4E0B-B6A3-91D2C75E0F36}";

// The fake editor's class object, found through the program id while it is registered.
class FakeEditorServer {
public:
    FakeEditorServer() = default;
    FakeEditorServer(const FakeEditorServer&) = delete;
    FakeEditorServer& operator=(const FakeEditorServer&) = delete;
    ~FakeEditorServer() { Revoke(); }

    // After OLE was initialised on this thread.
    bool Register()
    {
        // Registers only when the program id registration made at construction succeeded. The
        // cookie is kept for Revoke.
        return registration_.ok && ::CoRegisterClassObject(kFakeEditorClsid, &factory_, CLSCTX_LOCAL_SERVER,
                                                           REGCLS_MULTIPLEUSE, &cookie_) == S_OK;
    }
    bool Revoke()
    {
        // The cookie is cleared before revoking, so a second call (the destructor after TearDown)
        // does nothing and reports true.
        const DWORD cookie = cookie_;
        cookie_ = 0;
        return !cookie || ::CoRevokeClassObject(cookie) == S_OK;
    }

    // Declared before factory_, whose lambda writes to it.
    Editor editor;

private:
    clx::test::CFakeClassFactory factory_{[this](IDispatch** made) {
        // A refusal returns the configured code without creating anything, so made counts only the
        // instances actually created.
        if (FAILED(editor.refuseCreation))
            return editor.refuseCreation;
        *made = new FakeObject(editor, "app");
        ++editor.made;
        return S_OK;
    }};
    clx::test::CProgIdRegistration registration_{kPhotoshopProgId, kFakeEditorClsidText};
    DWORD cookie_ = 0;
};

}  // namespace fake_editor
