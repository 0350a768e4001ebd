#pragma once

/// @file
/// Complex FFTs on split arrays, as free routines over working data that the caller owns.
///
/// Neither direction scales: a round trip multiplies by the length. A routine that is given working
/// data of the other precision, or without a plan, touches nothing. Only the factories allocate. One
/// working data object serves one transform at a time.

#include <kivcore/export.h>

#include <cstdint>
#include <memory>

struct IppsFFTSpec_32f;
struct IppsFFTSpec_64f;

class ZERIZIZERID_API FFTWORKINGDATA {
public:
    virtual ~FFTWORKINGDATA();
};

/// Working data for the float routines. Only CreateFFTWorkingData_F() gives it a plan.
class ZERIZIZERID_API FFTWORKINGDATA_F : public FFTWORKINGDATA {
public:
    FFTWORKINGDATA_F();
    ~FFTWORKINGDATA_F() override;

    std::unique_ptr<IppsFFTSpec_32f> plan;
};

/// Working data for the double routines. Only CreateFFTWorkingData_D() gives it a plan.
class ZERIZIZERID_API FFTWORKINGDATA_D : public FFTWORKINGDATA {
public:
    FFTWORKINGDATA_D();
    ~FFTWORKINGDATA_D() override;

    std::unique_ptr<IppsFFTSpec_64f> plan;
};

/// Working data for the smallest power of two that is at least `n` and at least 2; beyond 2^30 it has
/// no plan. The caller deletes it.
[[nodiscard]] ZERIZIZERID_API FFTWORKINGDATA* CreateFFTWorkingData_F(int n);
[[nodiscard]] ZERIZIZERID_API FFTWORKINGDATA* CreateFFTWorkingData_D(int n);

/// In place. A `dir` of -1 is the inverse and every other value is forward. The arrays have the plan's
/// length; `n` is not consulted.
ZERIZIZERID_API void LFFTF(float* re, float* im, std::int32_t n, std::int32_t dir, FFTWORKINGDATA& wd);
ZERIZIZERID_API void LFFTD(double* re, double* im, std::int32_t n, std::int32_t dir, FFTWORKINGDATA& wd);

/// LFFTD() out of place.
ZERIZIZERID_API void LFFTSD(double* srcRe, double* srcIm, double* dstRe, double* dstIm, std::int32_t n,
                            std::int32_t dir, FFTWORKINGDATA& wd);

/// Transforms two real signals for the price of one: `x0` to or from its full spectrum of `n` bins in
/// (`re0`, `im0`), and `x1` likewise. Here a positive `dir` is forward and every other value is the
/// inverse. Touches nothing unless `n` is the plan's length.
ZERIZIZERID_API void LFFT2CF(float* x0, float* x1, float* re0, float* im0, float* re1, float* im1,
                             std::int32_t n, std::int32_t dir, FFTWORKINGDATA& wd);
