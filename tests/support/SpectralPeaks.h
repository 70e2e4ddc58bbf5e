#pragma once

#include "Analysis.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace zanto::test
{

/** One line of a spectrum: its refined frequency and its amplitude as the
    root of the energy of the bins around it (so a line between two bins
    reads the same as one on a bin). */
struct SpectralLine
{
    double hz = 0.0;
    double level = 0.0;
};

/** Energy of mag[] between loHz and hiHz (a spectrum of `size` points). */
inline double bandEnergy (const std::vector<double>& mag, double sampleRate, int size, double loHz, double hiHz)
{
    const double binHz = sampleRate / size;
    const int lo = std::max (0, (int) std::ceil (loHz / binHz));
    const int hi = std::min ((int) mag.size() - 1, (int) std::floor (hiHz / binHz));
    double sum = 0.0;

    for (int k = lo; k <= hi; ++k)
        sum += mag[(size_t) k] * mag[(size_t) k];

    return sum;
}

/** The lines of the last `size` samples of x between loHz and hiHz that
    stand no more than dbBelowStrongest under the strongest one: local
    maxima of the Blackman-Harris spectrum, refined by parabolic
    interpolation of the log magnitudes, in rising frequency. */
inline std::vector<SpectralLine> spectralLines (const std::vector<float>& x, double sampleRate, double loHz,
                                                double hiHz, double dbBelowStrongest, int size = 65536)
{
    const int start = std::max (0, (int) x.size() - size);
    const auto mag = magnitudeSpectrum (x, start, size);
    const double binHz = sampleRate / size;
    const int lo = std::max (2, (int) std::floor (loHz / binHz));
    const int hi = std::min ((int) mag.size() - 3, (int) std::ceil (hiHz / binHz));

    double strongest = 0.0;
    for (int k = lo; k <= hi; ++k)
        strongest = std::max (strongest, mag[(size_t) k]);

    const double floor = strongest * std::pow (10.0, -dbBelowStrongest / 20.0);
    std::vector<SpectralLine> lines;

    for (int k = lo; k <= hi; ++k)
    {
        const double m = mag[(size_t) k];

        if (m < floor || m <= mag[(size_t) k - 1] || m < mag[(size_t) k + 1])
            continue;

        const double a = std::log (std::max (mag[(size_t) k - 1], 1.0e-300));
        const double b = std::log (m);
        const double c = std::log (std::max (mag[(size_t) k + 1], 1.0e-300));
        const double denom = a - 2.0 * b + c;
        const double offset = denom != 0.0 ? 0.5 * (a - c) / denom : 0.0;

        SpectralLine line;
        line.hz = (k + offset) * binHz;
        line.level = std::sqrt (bandEnergy (mag, sampleRate, size, (k - 6) * binHz, (k + 6) * binHz));
        lines.push_back (line);
    }

    return lines;
}

} // namespace zanto::test
