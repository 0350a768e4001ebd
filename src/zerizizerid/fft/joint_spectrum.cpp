/*
 * Converts between the spectrum of x + jy and those of x and y, using the fact that a real
 * signal's bin n - k is the conjugate of its bin k. Splitting takes half sums and half differences
 * of mirrored bins, and combining computes X + jY directly.
 */
#include <zerizizerid/fft/joint_spectrum.h>

#include <initializer_list>

namespace {

template <class T>
struct Spectrum {
    T* re;
    T* im;

    void Set(int bin, T real, T imaginary) const {
        re[bin] = real;
        im[bin] = imaginary;
    }

    void SetConjugatePair(int bin, int mirror, T real, T imaginary) const {
        Set(bin, real, imaginary);
        Set(mirror, real, -imaginary);
    }
};

template <class T>
void Split(Spectrum<T> joint, Spectrum<T> left, Spectrum<T> right, int n) {
    // These two bins are their own mirrors, where a real signal's spectrum is real. The joint real
    // part is therefore all x and the imaginary part all y.
    for (const int bin : {0, n / 2}) {
        const T re = joint.re[bin], im = joint.im[bin];
        left.Set(bin, re, 0);
        right.Set(bin, im, 0);
    }

    constexpr T kHalf = 0.5;
    for (int bin = 1; bin < n / 2; ++bin) {
        const int mirror = n - bin;
        // Both bins are read before either is written, so one channel's output may be the joint
        // arrays. Joint bins -3 + 5j and 5 + 1j give x = 1 + 2j and y = 3 + 4j.
        const T re = kHalf * joint.re[bin], mirrorRe = kHalf * joint.re[mirror];
        const T im = kHalf * joint.im[bin], mirrorIm = kHalf * joint.im[mirror];
        left.SetConjugatePair(bin, mirror, re + mirrorRe, im - mirrorIm);
        right.SetConjugatePair(bin, mirror, im + mirrorIm, mirrorRe - re);
    }
}

void Combine(Spectrum<float> left, Spectrum<float> right, Spectrum<float> joint, int n) {
    for (const int bin : {0, n / 2}) joint.Set(bin, left.re[bin], right.re[bin]);

    for (int bin = 1; bin < n / 2; ++bin) {
        const float leftRe = left.re[bin], leftIm = left.im[bin];
        const float rightRe = right.re[bin], rightIm = right.im[bin];
        joint.Set(bin, leftRe - rightIm, rightRe + leftIm);
        // The mirror bin follows from the conjugates of the same two values, so the upper halves
        // of the channels are not read.
        joint.Set(n - bin, leftRe + rightIm, rightRe - leftIm);
    }
}

}  // namespace

void SplitComplexSpectrumToLR(float* re, float* im, int ch, float** outRe, float** outIm, int n) {
    Split<float>({re, im}, {outRe[ch], outIm[ch]}, {outRe[ch + 1], outIm[ch + 1]}, n);
}

void SplitComplexSpectrumToLR(double* re, double* im, int ch, double** outRe, double** outIm, int n) {
    Split<double>({re, im}, {outRe[ch], outIm[ch]}, {outRe[ch + 1], outIm[ch + 1]}, n);
}

void CombineLRSpectrumToComplex(int ch, float** inRe, float** inIm, float* outRe, float* outIm, int n) {
    Combine({inRe[ch], inIm[ch]}, {inRe[ch + 1], inIm[ch + 1]}, {outRe, outIm}, n);
}
