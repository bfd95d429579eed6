/*
 * Implements a reference-counted matrix stack. It is one object, placed in raw heap memory, that
 * owns a 16-byte aligned array of matrices; m_depth indexes the top slot. Create must store the
 * array before LoadIdentity, since top() reads through it. Push grows the array by doubling and
 * copies the top into the next slot. Every transform builds its matrix in a local and multiplies
 * it into the top: on the right in the plain forms and on the left in the Local forms. Release
 * frees the array, runs the destructor and returns the object's memory.
 */
#include <d3dx/matrix.h>
#include <d3dx/matrix_stack.h>

#include "base/heap.h"
#include "base/refusal.h"

#include <cstring>
#include <limits>
#include <new>

using namespace quillon;

namespace {

constexpr int kInitialCapacity = 16;

class MatrixStack final : public ID3DXMatrixStack {
public:
    // Two-step creation so that no half-made stack escapes: the object first,
    // then its array; either failing gives E_OUTOFMEMORY.
    static HRESULT Create(ID3DXMatrixStack** result)
    {
        void* memory = heapAllocate(sizeof(MatrixStack));
        if (memory == nullptr)
            return E_OUTOFMEMORY;
        // Placement new sets the reference count to 1, so the error path below can tear the object
        // down with Release.
        auto* stack = new (memory) MatrixStack();
        stack->m_stack = static_cast<D3DXMATRIX*>(AlignedAlloc16(kInitialCapacity * sizeof(D3DXMATRIX)));
        if (stack->m_stack == nullptr) {
            // The count drops from 1 to 0, so the object is destroyed and freed, and *result is
            // never written.
            stack->Release();
            return E_OUTOFMEMORY;
        }
        stack->m_depth = 0;
        stack->m_capacity = kInitialCapacity;
        // This runs only after m_stack is set, because top() indexes the array.
        stack->LoadIdentity();
        *result = stack;
        return S_OK;
    }

    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (ppv == nullptr)
            return D3DERR_INVALIDCALL;
        // Both interface IDs hand out the same pointer, and each successful query adds a
        // reference.
        if (IsEqualIID(riid, IID_ID3DXMatrixStack) || IsEqualIID(riid, IID_IUnknown)) {
            *ppv = static_cast<ID3DXMatrixStack*>(this);
            AddRef();
            return S_OK;
        }
        // *ppv is left untouched on this path.
        return E_NOINTERFACE;
    }

    ULONG AddRef() override { return ++m_refCount; }

    ULONG Release() override
    {
        ULONG count = --m_refCount;
        if (count == 0) {
            AlignedFree16(m_stack);
            this->~MatrixStack();
            heapFree(this);
        }
        return count;
    }

    HRESULT Pop() override
    {
        // At the bottom, Pop keeps depth 0 and still returns S_OK, so the bottom matrix always
        // stays.
        if (m_depth > 0)
            --m_depth;
        return S_OK;
    }

    HRESULT Push() override
    {
        const int depth = m_depth + 1;
        // Slots 0 to capacity-1 exist. With 16 slots, the push from depth 15 to 16 is the first
        // one that allocates.
        if (depth >= m_capacity) {
            // The array only grows, by doubling; on failure nothing changes.
            if (m_capacity > std::numeric_limits<int>::max() / 2 ||
                static_cast<size_t>(m_capacity) * 2 > std::numeric_limits<size_t>::max() / sizeof(D3DXMATRIX))
                return E_OUTOFMEMORY;
            const int capacity = m_capacity * 2;
            auto* grown = static_cast<D3DXMATRIX*>(AlignedAlloc16(static_cast<size_t>(capacity) * sizeof(D3DXMATRIX)));
            if (grown == nullptr)
                return E_OUTOFMEMORY;
            // The whole old array is copied before it is freed, so every lower matrix keeps its
            // value across growth.
            std::memcpy(grown, m_stack, static_cast<size_t>(m_capacity) * sizeof(D3DXMATRIX));
            AlignedFree16(m_stack);
            m_stack = grown;
            m_capacity = capacity;
        }
        // The new top starts as a copy of the matrix below it.
        m_stack[depth] = m_stack[depth - 1];
        m_depth = depth;
        return S_OK;
    }

    HRESULT LoadIdentity() override
    {
        D3DXMatrixIdentity(top());
        return S_OK;
    }

    HRESULT LoadMatrix(const D3DXMATRIX* pM) override
    {
        *top() = *pM;
        return S_OK;
    }

    HRESULT MultMatrix(const D3DXMATRIX* pM) override
    {
        alignas(16) D3DXMATRIX product;
        // The product goes into a local, and the top is overwritten only after the multiply ends.
        // The order is top × M, so with row vectors M applies after the current transform.
        D3DXMatrixMultiply(&product, top(), pM);
        *top() = product;
        return S_OK;
    }

    HRESULT MultMatrixLocal(const D3DXMATRIX* pM) override
    {
        alignas(16) D3DXMATRIX product;
        // The order is M × top, so M applies before the current transform; this is the only
        // difference from MultMatrix.
        D3DXMatrixMultiply(&product, pM, top());
        *top() = product;
        return S_OK;
    }

    HRESULT RotateAxis(const D3DXVECTOR3* pV, float Angle) override
    {
        alignas(16) D3DXMATRIX rotation;
        // D3DXMatrixRotationAxis returns its output pointer, so the built matrix goes straight
        // into the multiply.
        return MultMatrix(D3DXMatrixRotationAxis(&rotation, pV, Angle));
    }

    HRESULT RotateAxisLocal(const D3DXVECTOR3* pV, float Angle) override
    {
        alignas(16) D3DXMATRIX rotation;
        return MultMatrixLocal(D3DXMatrixRotationAxis(&rotation, pV, Angle));
    }

    HRESULT RotateYawPitchRoll(float Yaw, float Pitch, float Roll) override
    {
        alignas(16) D3DXMATRIX rotation;
        return MultMatrix(D3DXMatrixRotationYawPitchRoll(&rotation, Yaw, Pitch, Roll));
    }

    HRESULT RotateYawPitchRollLocal(float Yaw, float Pitch, float Roll) override
    {
        alignas(16) D3DXMATRIX rotation;
        return MultMatrixLocal(D3DXMatrixRotationYawPitchRoll(&rotation, Yaw, Pitch, Roll));
    }

    HRESULT Scale(float x, float y, float z) override
    {
        alignas(16) D3DXMATRIX scaling;
        return MultMatrix(D3DXMatrixScaling(&scaling, x, y, z));
    }

    HRESULT ScaleLocal(float x, float y, float z) override
    {
        alignas(16) D3DXMATRIX scaling;
        return MultMatrixLocal(D3DXMatrixScaling(&scaling, x, y, z));
    }

    HRESULT Translate(float x, float y, float z) override
    {
        alignas(16) D3DXMATRIX translation;
        return MultMatrix(D3DXMatrixTranslation(&translation, x, y, z));
    }

    HRESULT TranslateLocal(float x, float y, float z) override
    {
        alignas(16) D3DXMATRIX translation;
        return MultMatrixLocal(D3DXMatrixTranslation(&translation, x, y, z));
    }

    D3DXMATRIX* GetTop() override { return top(); }

private:
    MatrixStack() = default;
    ~MatrixStack() = default;

    D3DXMATRIX* top() { return &m_stack[m_depth]; }

    // The number of slots in m_stack; it only ever doubles.
    int m_capacity = 0;
    D3DXMATRIX* m_stack = nullptr;
    // Index of the top slot, from 0 to m_capacity-1.
    int m_depth = 0;
    // Starts at 1 for the reference that Create hands back.
    ULONG m_refCount = 1;
};

} // namespace

HRESULT D3DXCreateMatrixStack(DWORD, LPD3DXMATRIXSTACK* ppStack)
{
    // A null out pointer is refused before any memory is allocated.
    if (ppStack == nullptr)
        return refuse(D3DERR_INVALIDCALL, "no out pointer for the matrix stack");
    return MatrixStack::Create(ppStack);
}
