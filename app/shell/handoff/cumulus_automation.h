// Thin automation wrappers of the cataloguing application
// ("Cumulus5.Application"): each call is one member of its dispatch
// interface by dispatch id. Failures arrive as the class library's
// COleDispatchException or COleException; callers catch them.
#pragma once

#include "clx/ole.h"

inline constexpr char kCumulusProgId[] = "Cumulus5.Application";

class CCumulusCatalogInfo : public COleDispatchDriver {
public:
    using COleDispatchDriver::COleDispatchDriver;
    // The catalogue file's path.
    CString GetPath();
};

class CCumulusCatalog : public COleDispatchDriver {
public:
    using COleDispatchDriver::COleDispatchDriver;
    // The information object; the caller releases it.
    IDispatch* GetInfo();
    void AddFile(const char* path);
};

class CCumulusCatalogs : public COleDispatchDriver {
public:
    using COleDispatchDriver::COleDispatchDriver;
    long GetCount();
    // A catalogue; the caller releases it.
    IDispatch* GetItem(const VARIANT& index);
};

class CCumulusApplication : public COleDispatchDriver {
public:
    using COleDispatchDriver::COleDispatchDriver;
    // The collection of open catalogues; the caller releases it.
    IDispatch* GetCatalogs();
    // The catalogue opened from `path`; the caller releases it.
    IDispatch* OpenCatalog(const char* path, const VARIANT& option);
};
