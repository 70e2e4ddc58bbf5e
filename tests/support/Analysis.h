#pragma once

#include <vector>

namespace zanto::test
{

float rms (const std::vector<float>& x, int start = 0, int end = -1);
float peak (const std::vector<float>& x, int start = 0, int end = -1);
float toDb (double gain);

/** Magnitude spectrum of x[start .. start + size) under a Blackman-Harris
    window; size is a power of two. Bin k is k * sampleRate / size Hz. */
std::vector<double> magnitudeSpectrum (const std::vector<float>& x, int start, int size);

/** The frequency of the strongest spectral peak between loHz and hiHz,
    refined by parabolic interpolation of the log magnitudes. Uses the last
    `size` samples of x (power of two), so the note has settled. */
double estimateFundamental (const std::vector<float>& x, double sampleRate,
                            double loHz = 20.0, double hiHz = 20000.0, int size = 65536);

/** Energy of everything that is not a harmonic of f0 (aliases, noise),
    relative to the energy of the fundamental, in dB. Bins within a few bins
    of k * f0 count as harmonic; DC is ignored. Only bins up to maxHz count
    (up to half the sample rate when maxHz is 0 or less), so a test can look
    at the band where aliases are plainly heard apart from the top octave. */
double inharmonicLevelDb (const std::vector<float>& x, double sampleRate, double f0, int size = 65536,
                          double maxHz = 0.0);

/** The strongest spectral magnitude within three bins of hz, over the last
    65536 samples of x. */
double levelNear (const std::vector<float>& x, double hz, double sampleRate);

/** True when no sample is infinite or NaN. */
bool allFinite (const std::vector<float>& x);

} // namespace zanto::test
