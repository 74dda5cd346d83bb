// The plain forms of the composition kernels: scalar code, the reference of the other forms.
#pragma GCC optimize("no-tree-vectorize")
#include "CompositionKernelBodies.h"
#include "CompositionKernelsInternal.h"

namespace {
COMPOSITION_KERNEL_TABLE(kPlainComposition, "plain")
} // namespace

const TCompositionKernelTable& PlainCompositionKernels() {
    return kPlainComposition;
}
