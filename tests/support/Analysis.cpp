/*
 * Measures test audio offline, in the time domain with RMS, peak and a finiteness check, and in
 * the frequency domain through one shared spectrum routine. That routine windows a stretch of
 * samples, runs the in-place FFT on it and hands back raw magnitudes. The pitch, inharmonic and
 * level measurements each take such a spectrum from the end of the signal and search or sum its
 * bins. No state is kept between calls, and the FFT works only for power-of-two sizes.
 */
#include "Analysis.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace zanto::test
{

namespace
{
// A negative end means the whole signal, and a larger one is cut to its length. Start is not
// clipped, so callers pass zero or more.
int endIndex (const std::vector<float>& x, int end)
{
    return end < 0 ? static_cast<int> (x.size()) : std::min (end, static_cast<int> (x.size()));
}

void fft (std::vector<std::complex<double>>& a)
{
    const size_t n = a.size();

    // Puts the input in bit-reversed order, with j counting up from the top bit. For n = 8, i = 1,
    // 2, 3, 4 gives j = 4, 2, 6, 1; the i < j test swaps each pair once, as a second swap would
    // undo it.
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        size_t bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap (a[i], a[j]);
    }

    // Each pass merges neighbouring transforms of len / 2 points into transforms of len points, so
    // the shorter ones must be finished first.
    for (size_t len = 2; len <= n; len <<= 1)
    {
        const double angle = -2.0 * M_PI / static_cast<double> (len);
        const std::complex<double> wlen (std::cos (angle), std::sin (angle));

        for (size_t i = 0; i < n; i += len)
        {
            std::complex<double> w (1.0);
            for (size_t j = 0; j < len / 2; ++j)
            {
                const auto u = a[i + j];
                const auto v = a[i + j + len / 2] * w;
                a[i + j] = u + v;
                a[i + j + len / 2] = u - v;
                w *= wlen;
            }
        }
    }
}

constexpr int kHarmonicHalfWidthBins = 8; // Blackman-Harris main lobe is 4 bins wide each side
} // namespace

float rms (const std::vector<float>& x, int start, int end)
{
    end = endIndex (x, end);
    if (end <= start)
        return 0.0f;

    double sum = 0.0;
    for (int i = start; i < end; ++i)
        sum += static_cast<double> (x[(size_t) i]) * x[(size_t) i];

    return static_cast<float> (std::sqrt (sum / (end - start)));
}

float peak (const std::vector<float>& x, int start, int end)
{
    end = endIndex (x, end);
    float p = 0.0f;
    for (int i = start; i < end; ++i)
        p = std::max (p, std::abs (x[(size_t) i]));
    return p;
}

float toDb (double gain)
{
    // The floor keeps the logarithm finite: silence reads as -600 dB.
    return static_cast<float> (20.0 * std::log10 (std::max (gain, 1.0e-30)));
}

std::vector<double> magnitudeSpectrum (const std::vector<float>& x, int start, int size)
{
    std::vector<std::complex<double>> a ((size_t) size);

    for (int i = 0; i < size; ++i)
    {
        const double t = 2.0 * M_PI * i / (size - 1);
        // The window runs from 0.00006 at the edges to nearly 1 in the middle, which keeps leakage
        // from a strong partial out of distant bins.
        const double w = 0.35875 - 0.48829 * std::cos (t) + 0.14128 * std::cos (2 * t) - 0.01168 * std::cos (3 * t);
        const int idx = start + i;
        // Positions outside the signal count as zeros, so a short signal, or a negative start, is
        // padded.
        const double s = (idx >= 0 && idx < (int) x.size()) ? x[(size_t) idx] : 0.0;
        a[(size_t) i] = s * w;
    }

    fft (a);

    // Real input gives a mirrored upper half, so only the bins below half the sample rate are
    // kept. They are not scaled by size or window gain, so compare levels only between equal
    // sizes.
    std::vector<double> mag ((size_t) size / 2);
    for (size_t k = 0; k < mag.size(); ++k)
        mag[k] = std::abs (a[k]);

    return mag;
}

double estimateFundamental (const std::vector<float>& x, double sampleRate, double loHz, double hiHz, int size)
{
    const int start = std::max (0, (int) x.size() - size);
    const auto mag = magnitudeSpectrum (x, start, size);
    const double binHz = sampleRate / size;

    // The limits leave a neighbour on both sides of the peak for the interpolation below.
    const int lo = std::max (1, (int) std::floor (loHz / binHz));
    const int hi = std::min ((int) mag.size() - 2, (int) std::ceil (hiHz / binHz));

    int best = lo;
    for (int k = lo; k <= hi; ++k)
        if (mag[(size_t) k] > mag[(size_t) best])
            best = k;

    const double a = std::log (std::max (mag[(size_t) best - 1], 1.0e-300));
    const double b = std::log (std::max (mag[(size_t) best], 1.0e-300));
    const double c = std::log (std::max (mag[(size_t) best + 1], 1.0e-300));
    const double denom = a - 2.0 * b + c;
    // Vertex of the parabola through the three log magnitudes, in bins from the peak. With a = 0,
    // b = 2, c = 1 it is 0.5 * -1 / -3 = 0.17, towards the louder neighbour; a flat top gives no
    // shift.
    const double offset = denom != 0.0 ? 0.5 * (a - c) / denom : 0.0;

    return (best + offset) * binHz;
}

double inharmonicLevelDb (const std::vector<float>& x, double sampleRate, double f0, int size, double maxHz)
{
    const int start = std::max (0, (int) x.size() - size);
    const auto mag = magnitudeSpectrum (x, start, size);
    const double binHz = sampleRate / size;
    const int endBin = maxHz > 0.0 ? std::min ((int) mag.size(), (int) std::floor (maxHz / binHz) + 1)
                                   : (int) mag.size();

    double fundamental = 0.0, other = 0.0;

    // Starting at bin 8 keeps the window's spread around DC out of both sums.
    for (int k = kHarmonicHalfWidthBins; k < endBin; ++k)
    {
        const double f = k * binHz;
        const double harmonic = std::round (f / f0);
        const bool nearHarmonic = harmonic >= 1.0
                               && std::abs (f - harmonic * f0) <= kHarmonicHalfWidthBins * binHz;
        const double power = mag[(size_t) k] * mag[(size_t) k];

        // Harmonics from the second up enter neither sum, so a bright tone does not read as
        // inharmonic. At 48 kHz and 65536 points the tolerance is 8 * 0.73 = 5.9 Hz.
        if (nearHarmonic && harmonic == 1.0)
            fundamental += power;
        else if (! nearHarmonic)
            other += power;
    }

    return 10.0 * std::log10 (std::max (other, 1.0e-300) / std::max (fundamental, 1.0e-300));
}

double levelNear (const std::vector<float>& x, double hz, double sampleRate)
{
    constexpr int size = 65536;
    const auto mag = magnitudeSpectrum (x, (int) x.size() - size, size);
    // For example, 1000 Hz at 48 kHz falls on bin 1365, so bins 1362 to 1368 are searched.
    const int centre = (int) std::lround (hz * size / sampleRate);
    double best = 0.0;
    for (int k = std::max (1, centre - 3); k <= std::min ((int) mag.size() - 1, centre + 3); ++k)
        best = std::max (best, mag[(size_t) k]);
    return best;
}

bool allFinite (const std::vector<float>& x)
{
    return std::all_of (x.begin(), x.end(), [] (float s) { return std::isfinite (s); });
}

} // namespace zanto::test
