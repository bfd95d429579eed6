/*
 * Tests the matrix stack only through its public interface. The fixture creates a stack and, at
 * teardown, expects Release to drop the count to zero, so each test must leave its references
 * balanced. The tagged matrices give every slot a distinct value, which makes copies and lost data
 * visible. ScopedHeapFailure refuses allocations to show that failed growth and failed creation
 * leave the stack or the output pointer as they were. Transform results are compared with explicit
 * multiplications in both orders, and reference counts are checked through QueryInterface.
 */
#include <d3dx/matrix.h>
#include <d3dx/matrix_stack.h>

#include "base/heap.h"
#include "testing/portable_math.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace quillon;

namespace {

D3DXMATRIX identity()
{
    D3DXMATRIX m;
    return *D3DXMatrixIdentity(&m);
}

// A matrix whose every element tells which push made it.
D3DXMATRIX tagged(float tag)
{
    D3DXMATRIX m;
    for (int i = 0; i < 16; ++i)
        m.m[i / 4][i % 4] = tag * 100 + static_cast<float>(i);
    return m;
}

class MatrixStackTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(D3DXCreateMatrixStack(0, &stack_), S_OK); }
    void TearDown() override
    {
        if (stack_ != nullptr) {
            EXPECT_EQ(stack_->Release(), 0u);
        }
    }
    ID3DXMatrixStack* stack_ = nullptr;
};

TEST_F(MatrixStackTest, StartsWithAnAlignedIdentityAndPopAtTheBottomIsHarmless)
{
    EXPECT_EQ(*stack_->GetTop(), identity());
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(stack_->GetTop()) % 16, 0u);
    EXPECT_EQ(stack_->Pop(), S_OK);
    EXPECT_EQ(stack_->Pop(), S_OK);
    EXPECT_EQ(*stack_->GetTop(), identity());
}

TEST_F(MatrixStackTest, PushCopiesTheTopAndPopRestoresIt)
{
    D3DXMATRIX first = tagged(1);
    stack_->LoadMatrix(&first);
    D3DXMATRIX* below = stack_->GetTop();
    ASSERT_EQ(stack_->Push(), S_OK);
    // A push that does not grow the array keeps its address, so the new top sits in the very next
    // slot.
    EXPECT_EQ(stack_->GetTop(), below + 1) << "one slot higher";
    EXPECT_EQ(*stack_->GetTop(), first);
    stack_->LoadIdentity();
    EXPECT_EQ(*stack_->GetTop(), identity());
    EXPECT_EQ(stack_->Pop(), S_OK);
    EXPECT_EQ(*stack_->GetTop(), first);
}

// The array holds 16 matrices: the 16th push is the first that allocates, and
// the 32nd the next. A refused allocation leaves the stack as it was.
TEST_F(MatrixStackTest, GrowsByDoublingAndSurvivesARefusedAllocation)
{
    for (int push = 1; push <= 40; ++push) {
        SCOPED_TRACE(push);
        const D3DXMATRIX mine = tagged(static_cast<float>(push));
        stack_->LoadMatrix(&mine);
        const bool grows = push == 16 || push == 32;
        {
            // With 0 allowed successes, every allocation in this scope is refused.
            ScopedHeapFailure refuse(0);
            HRESULT hr = stack_->Push();
            if (grows) {
                // The push in iteration p goes from depth p-1 to p, so iterations 16 and 32 cross
                // the capacities of 16 and 32.
                EXPECT_EQ(hr, E_OUTOFMEMORY);
                EXPECT_EQ(refuse.failures(), 1);
                EXPECT_EQ(*stack_->GetTop(), mine) << "unchanged on failure";
            } else {
                EXPECT_EQ(hr, S_OK);
                EXPECT_EQ(refuse.failures(), 0) << "no allocation below the capacity";
                // A push that succeeds has already moved the stack up a slot, so the retry below
                // is skipped.
                continue;
            }
        }
        // Outside the refusal scope the same push succeeds and moves the array.
        ASSERT_EQ(stack_->Push(), S_OK);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(stack_->GetTop()) % 16, 0u);
    }
    // Every lower matrix survived both moves: the top is a copy of push 40's,
    // and below it each push's own matrix.
    EXPECT_EQ(*stack_->GetTop(), tagged(40));
    // Each pop lowers the depth by one, exposing the slot that iteration push loaded before its
    // own push, which holds tagged(push).
    for (int push = 40; push >= 1; --push) {
        stack_->Pop();
        ASSERT_EQ(*stack_->GetTop(), tagged(static_cast<float>(push))) << push;
    }
}

TEST_F(MatrixStackTest, LocalFormsApplyTheirTransformFirst)
{
    D3DXMATRIX m, t, expected;
    D3DXMatrixRotationZ(&m, 0.5f);
    D3DXMatrixTranslation(&t, 1, 0, 0);

    stack_->LoadMatrix(&m);
    stack_->TranslateLocal(1, 0, 0);
    // The local form applies the translation first, which gives t × m.
    EXPECT_EQ(*stack_->GetTop(), *D3DXMatrixMultiply(&expected, &t, &m));

    stack_->LoadMatrix(&m);
    stack_->Translate(1, 0, 0);
    EXPECT_EQ(*stack_->GetTop(), *D3DXMatrixMultiply(&expected, &m, &t));

    struct Case {
        const char* what;
        void (*apply)(ID3DXMatrixStack*, bool local);
        D3DXMATRIX (*build)();
    };
    // The entry is static so the capture-free lambdas, which must convert to function pointers,
    // can still refer to it.
    static const D3DXVECTOR3 s_axis(1, 2, 3);
    const Case cases[] = {
        {"scale", [](ID3DXMatrixStack* s, bool local) { local ? s->ScaleLocal(2, 3, 4) : s->Scale(2, 3, 4); },
         [] {
             D3DXMATRIX r;
             return *D3DXMatrixScaling(&r, 2, 3, 4);
         }},
        {"axis",
         [](ID3DXMatrixStack* s, bool local) {
             local ? s->RotateAxisLocal(&s_axis, 0.7f) : s->RotateAxis(&s_axis, 0.7f);
         },
         [] {
             D3DXMATRIX r;
             return *D3DXMatrixRotationAxis(&r, &s_axis, 0.7f);
         }},
        {"yaw pitch roll",
         [](ID3DXMatrixStack* s, bool local) {
             local ? s->RotateYawPitchRollLocal(0.1f, 0.2f, 0.3f) : s->RotateYawPitchRoll(0.1f, 0.2f, 0.3f);
         },
         [] {
             D3DXMATRIX r;
             return *D3DXMatrixRotationYawPitchRoll(&r, 0.1f, 0.2f, 0.3f);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        D3DXMATRIX r = c.build();
        stack_->LoadMatrix(&m);
        c.apply(stack_, false);
        EXPECT_EQ(*stack_->GetTop(), *D3DXMatrixMultiply(&expected, &m, &r));
        stack_->LoadMatrix(&m);
        c.apply(stack_, true);
        EXPECT_EQ(*stack_->GetTop(), *D3DXMatrixMultiply(&expected, &r, &m));
    }

    stack_->LoadMatrix(&m);
    stack_->MultMatrix(&t);
    EXPECT_EQ(*stack_->GetTop(), *D3DXMatrixMultiply(&expected, &m, &t));
    stack_->LoadMatrix(&m);
    stack_->MultMatrixLocal(&t);
    EXPECT_EQ(*stack_->GetTop(), *D3DXMatrixMultiply(&expected, &t, &m));
}

TEST_F(MatrixStackTest, QueryInterfaceCountsReferences)
{
    // This sentinel shows whether a failed query wrote to the output.
    void* out = reinterpret_cast<void*>(0x1234);
    const IID other = {0x12345678, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
    EXPECT_EQ(stack_->QueryInterface(other, &out), E_NOINTERFACE);
    EXPECT_EQ(out, reinterpret_cast<void*>(0x1234)) << "left alone";
    EXPECT_EQ(stack_->QueryInterface(IID_IUnknown, nullptr), D3DERR_INVALIDCALL);

    ASSERT_EQ(stack_->QueryInterface(IID_ID3DXMatrixStack, &out), S_OK);
    EXPECT_EQ(out, stack_);
    ASSERT_EQ(stack_->QueryInterface(IID_IUnknown, &out), S_OK);
    EXPECT_EQ(out, static_cast<IUnknown*>(stack_));
    // The count is 1 from creation, plus 1 for each of the two queries, plus 1 for this call,
    // giving 4.
    EXPECT_EQ(stack_->AddRef(), 4u) << "creation, two queries, this call";
    EXPECT_EQ(stack_->Release(), 3u);
    EXPECT_EQ(stack_->Release(), 2u);
    // This leaves the single reference that TearDown releases and expects to reach 0.
    EXPECT_EQ(stack_->Release(), 1u);
}

TEST(MatrixStackCreate, FailsCleanlyWithoutMemoryOrAnOutput)
{
    EXPECT_EQ(D3DXCreateMatrixStack(0, nullptr), D3DERR_INVALIDCALL);
    for (int successes : {0, 1}) {
        // Exactly one refusal is counted in each case, so creation makes no further attempt after
        // a failure. When the array fails, the already-built object is released internally.
        SCOPED_TRACE(successes); // 0: the object fails; 1: its array fails
        ID3DXMatrixStack* stack = reinterpret_cast<ID3DXMatrixStack*>(0x1234);
        ScopedHeapFailure refuse(successes);
        EXPECT_EQ(D3DXCreateMatrixStack(0, &stack), E_OUTOFMEMORY);
        EXPECT_EQ(stack, reinterpret_cast<ID3DXMatrixStack*>(0x1234)) << "output not written";
        EXPECT_EQ(refuse.failures(), 1);
    }
}

} // namespace
