/*
 * Implements the run-time class records, the object diagnostics and the dump context. CObject's
 * own record has no factory and no base, so each walk through base links ends at a null base. The
 * dump operators hand their text straight to the debug trace.
 */
#include "platform/mfc/afx.h"

#include <cstdio>
#include <cstdlib>

// The one shared dump context; it holds no state.
CDumpContext afxDump;

const CRuntimeClass CObject::classCObject = {"CObject", static_cast<int>(sizeof(CObject)), nullptr, nullptr};

const CRuntimeClass* CObject::GetRuntimeClass() const { return &classCObject; }

// A record without a factory traces the class name and yields null.
CObject* CRuntimeClass::CreateObject() const
{
    if (m_pfnCreateObject == nullptr) {
        TRACE("Error: cannot create an object of class %s dynamically\n", m_lpszClassName);
        return nullptr;
    }
    return m_pfnCreateObject();
}

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* pBaseClass) const
{
    // Compares record addresses, starting with this class itself, so a class counts as derived
    // from itself.
    for (const CRuntimeClass* c = this; c != nullptr; c = c->m_pBaseClass)
        if (c == pBaseClass)
            return TRUE;
    return FALSE;
}

BOOL CObject::IsKindOf(const CRuntimeClass* pClass) const { return GetRuntimeClass()->IsDerivedFrom(pClass); }

void CObject::AssertValid() const {}

void CObject::Dump(CDumpContext& dc) const
{
    // GetRuntimeClass is virtual, so a class declared with DECLARE_DYNAMIC prints its own name.
    dc << "a " << GetRuntimeClass()->m_lpszClassName << " at " << static_cast<const void*>(this) << "\n";
}

CDumpContext& CDumpContext::operator<<(LPCSTR text)
{
    if (text != nullptr)
        OutputDebugStringA(text);
    return *this;
}

CDumpContext& CDumpContext::operator<<(const std::string& text) { return *this << text.c_str(); }

CDumpContext& CDumpContext::operator<<(const void* pointer)
{
    quillon::win32::debugTrace("$%p", pointer);
    return *this;
}

CDumpContext& CDumpContext::operator<<(int value)
{
    quillon::win32::debugTrace("%d", value);
    return *this;
}

CDumpContext& CDumpContext::operator<<(UINT value)
{
    quillon::win32::debugTrace("%u", value);
    return *this;
}

void AfxAssertFailedLine(LPCSTR lpszFileName, int nLine, LPCSTR lpszCondition)
{
    // Written to stderr as well, so the failure is visible without a debugger, then abort ends the
    // process.
    quillon::win32::debugTrace("Assertion failed: %s, file %s, line %d\n", lpszCondition, lpszFileName, nLine);
    std::fprintf(stderr, "Assertion failed: %s, file %s, line %d\n", lpszCondition, lpszFileName, nLine);
    std::abort();
}

void AfxAssertValidObject(const CObject* pOb, LPCSTR lpszFileName, int nLine)
{
    // AfxAssertFailedLine never returns, so AssertValid is only reached for a non-null object.
    if (pOb == nullptr)
        AfxAssertFailedLine(lpszFileName, nLine, "object is not null");
    pOb->AssertValid();
}
