#pragma once

#include <fftw3.h>

#include <cstddef>
#include <memory>
#include <mutex>

namespace dspsim {

// FFTW's planner is not thread-safe: every plan the engine makes or destroys
// is made under this one process-wide lock, on threads that may wait. Running
// an existing plan needs no lock, so the audio thread never takes it.
std::mutex& FftwPlannerMutex();

// The forward (real to half-complex) and inverse transform of one size.
struct RealFftPlans {
  std::size_t size = 0;
  fftw_plan forward = nullptr;
  fftw_plan inverse = nullptr;
};

// Plans for transforms of `size` points (even, at least 2), made once per
// process and size and kept until it ends, so that any thread can run them on
// buffers from AllocateReal / AllocateComplex through the new-array interface
// (fftw_execute_dft_r2c / _c2r). `measured` plans by timing the candidates
// (slow to make, fastest to run: for the transforms run for every block);
// otherwise by estimate (for transforms run once per design). The inverse
// overwrites its input.
const RealFftPlans& SharedRealFftPlans(std::size_t size, bool measured);

struct FftwDeleter {
  void operator()(void* p) const noexcept { fftw_free(p); }
};
using RealBuffer = std::unique_ptr<double[], FftwDeleter>;
using ComplexBuffer = std::unique_ptr<fftw_complex[], FftwDeleter>;

// Zeroed, with the alignment every shared plan was made for. Throw
// std::bad_alloc when memory runs out.
RealBuffer AllocateReal(std::size_t count);
ComplexBuffer AllocateComplex(std::size_t count);

}  // namespace dspsim
