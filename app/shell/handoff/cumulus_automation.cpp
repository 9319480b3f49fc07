/*
 * Wraps members of the cataloguing application's dispatch interfaces. Each method makes one
 * InvokeHelper call with a fixed dispatch id, either a property get or a method call, and the
 * expected result type. The result is written into a local that starts empty, zero or null before
 * being returned.
 */
#include "app/shell/handoff/cumulus_automation.h"

CString CCumulusCatalogInfo::GetPath()
{
    CString path;
    InvokeHelper(8, DISPATCH_PROPERTYGET, VT_BSTR, &path);
    return path;
}

IDispatch* CCumulusCatalog::GetInfo()
{
    IDispatch* info = nullptr;
    InvokeHelper(16, DISPATCH_PROPERTYGET, VT_DISPATCH, &info);
    return info;
}

void CCumulusCatalog::AddFile(const char* path)
{
    // A method call with the path as its only string argument; no result is asked for, so none is
    // passed.
    InvokeHelper(30, DISPATCH_METHOD, VT_EMPTY, nullptr, {clx::Arg::Str(path)});
}

long CCumulusCatalogs::GetCount()
{
    long count = 0;
    InvokeHelper(3, DISPATCH_PROPERTYGET, VT_I4, &count);
    return count;
}

IDispatch* CCumulusCatalogs::GetItem(const VARIANT& index)
{
    IDispatch* catalog = nullptr;
    // The index is passed through as the VARIANT it is given, so the caller chooses its type.
    InvokeHelper(7, DISPATCH_PROPERTYGET, VT_DISPATCH, &catalog, {clx::Arg::Variant(index)});
    return catalog;
}

IDispatch* CCumulusApplication::GetCatalogs()
{
    IDispatch* catalogs = nullptr;
    InvokeHelper(10, DISPATCH_PROPERTYGET, VT_DISPATCH, &catalogs);
    return catalogs;
}

IDispatch* CCumulusApplication::OpenCatalog(const char* path, const VARIANT& option)
{
    IDispatch* catalog = nullptr;
    InvokeHelper(15, DISPATCH_METHOD, VT_DISPATCH, &catalog, {clx::Arg::Str(path), clx::Arg::Variant(option)});
    return catalog;
}
