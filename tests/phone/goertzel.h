/*
 * Signal helpers for the phone tests. One measures the power of a single frequency in a block of
 * samples with the Goertzel recurrence, and one generates a rounded sine as 16-bit samples.
 */
#pragma once

#include <QtGlobal>
#include <cmath>
#include <numbers>
#include <vector>

// The power of one frequency in a block of 16-bit samples (Goertzel).
inline double tonePower(const std::vector<qint16>& samples, double frequency, double rate) {
    // The recurrence coefficient 2·cos(2πf/rate); for 1000 Hz at 8000 Hz it is 2·cos(π/4), about
    // 1.414.
    const double coeff = 2 * std::cos(2 * std::numbers::pi * frequency / rate);
    double s1 = 0;
    double s2 = 0;
    for (qint16 x : samples) {
        const double s0 = x + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    // The squared magnitude of the DFT bin at `frequency`, computed from the last two states. It
    // grows with the square of both amplitude and length.
    return s1 * s1 + s2 * s2 - coeff * s1 * s2;
}

// Phase starts at 0 for sample 0. Values are not clamped, so the amplitude must stay within the
// 16-bit range.
inline std::vector<qint16> sine(double frequency, double rate, int count, double amplitude) {
    std::vector<qint16> out(size_t(count), 0);
    for (int i = 0; i < count; ++i)
        out[size_t(i)] =
            qint16(std::lround(amplitude * std::sin(2 * std::numbers::pi * frequency * i / rate)));
    return out;
}
