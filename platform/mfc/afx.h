// The root of the framework: run-time class information, the debug trace,
// assertions and the dump context.
//
// Run-time classes are static records, one per class that asks for one, linked
// to their base's record so that IsKindOf can walk the chain. Classes that the
// framework creates by name (documents, frames, views) also carry a factory.
#pragma once

#include "platform/win32/windows.h"

#include <string>

class CObject;
class CDumpContext;

struct CRuntimeClass {
    LPCSTR m_lpszClassName;
    int m_nObjectSize;
    CObject* (*m_pfnCreateObject)();
    const CRuntimeClass* m_pBaseClass;

    // Null when the class cannot be created dynamically.
    CObject* CreateObject() const;
    BOOL IsDerivedFrom(const CRuntimeClass* pBaseClass) const;
};

class CObject {
public:
    virtual ~CObject() = default;
    virtual const CRuntimeClass* GetRuntimeClass() const;
    BOOL IsKindOf(const CRuntimeClass* pClass) const;

    // Diagnostics. AssertValid stops on a broken object; Dump writes the
    // object's class and address to the dump context.
    virtual void AssertValid() const;
    virtual void Dump(CDumpContext& dc) const;

    static const CRuntimeClass classCObject;

protected:
    CObject() = default;
};

#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

#define DECLARE_DYNAMIC(class_name)               \
public:                                           \
    static const CRuntimeClass class##class_name; \
    const CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name) \
    DECLARE_DYNAMIC(class_name)       \
    static CObject* CreateObject();

#define AFX_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, pfnNew)                                             \
    const CRuntimeClass class_name::class##class_name = {#class_name, static_cast<int>(sizeof(class_name)), pfnNew, \
                                                         RUNTIME_CLASS(base_class_name)};                           \
    const CRuntimeClass* class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); }

#define IMPLEMENT_DYNAMIC(class_name, base_class_name) AFX_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, nullptr)

#define IMPLEMENT_DYNCREATE(class_name, base_class_name)           \
    CObject* class_name::CreateObject() { return new class_name; } \
    AFX_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, class_name::CreateObject)

// The dump context writes to the debug trace.
class CDumpContext {
public:
    CDumpContext& operator<<(LPCSTR text);
    CDumpContext& operator<<(const std::string& text);
    CDumpContext& operator<<(const void* pointer);
    CDumpContext& operator<<(int value);
    CDumpContext& operator<<(UINT value);
};

extern CDumpContext afxDump;

// The trace is on in every build: the program was written for the
// framework's debug build, whose trace lines are part of its behaviour.
#define TRACE(...) quillon::win32::debugTrace(__VA_ARGS__)
#define TRACE0(sz) quillon::win32::debugTrace("%s", sz)

// Reports the failed condition with its place in the debug trace and stops:
// a failed assertion is a bug in our own code, never bad input.
[[noreturn]] void AfxAssertFailedLine(LPCSTR lpszFileName, int nLine, LPCSTR lpszCondition);

#define ASSERT(f)                                          \
    do {                                                   \
        if (!(f))                                          \
            ::AfxAssertFailedLine(__FILE__, __LINE__, #f); \
    } while (0)
#define VERIFY(f) ASSERT(f)
#define ASSERT_VALID(pOb) ::AfxAssertValidObject(pOb, __FILE__, __LINE__)
#define ASSERT_KINDOF(class_name, object) ASSERT((object)->IsKindOf(RUNTIME_CLASS(class_name)))

void AfxAssertValidObject(const CObject* pOb, LPCSTR lpszFileName, int nLine);
