// The matrix products under FAISS and OpenCV run on OpenBLAS when it is installed (setup.sh
// installs its thread-safe pthread build). A search already runs a thread per region, so
// OpenBLAS's own threads would only contend with them: each product stays on the thread that
// asks for it.
#pragma once

namespace talvero::recognition::detail {

// Once per process, before the first product; does nothing under a BLAS without threads.
void keep_blas_on_calling_threads();

}  // namespace talvero::recognition::detail
