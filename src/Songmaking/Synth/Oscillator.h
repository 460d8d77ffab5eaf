#pragma once
#include <array>
#include <cmath>

namespace ContentTools {

// A phase-accumulating oscillator with band-limited (PolyBLEP) saw and pulse shapes, so bright
// leads and basses do not alias into harsh noise. The phase is kept in double precision: a
// three-minute note does not drift.
class Oscillator {
public:
    // sin(2 pi x) for a phase x in [0, 1), from a table with linear interpolation: within a
    // millionth of the true value (far below what 16-bit audio can hold), at a fraction of the cost.
    static float Sin01(double x) {
        static const std::array<float, kTable + 1> table = [] {
            std::array<float, kTable + 1> t{};
            for (int i = 0; i <= kTable; ++i) t[i] = static_cast<float>(std::sin(2.0 * M_PI * i / kTable));
            return t;
        }();
        const double p = x * kTable;
        const int i = static_cast<int>(p);
        const float frac = static_cast<float>(p - i);
        return table[i] + (table[i + 1] - table[i]) * frac;
    }

    explicit Oscillator(double phase = 0) : phase_(phase) {}

    double phase() const { return phase_; }

    // Each call advances by one sample at `freq` Hz.
    float Sine(double freq, double sampleRate) {
        const float v = Sin01(phase_);
        Advance(freq / sampleRate);
        return v;
    }
    float Saw(double freq, double sampleRate) {
        const double dt = freq / sampleRate;
        double v = 2.0 * phase_ - 1.0;
        v -= Blep(phase_, dt);
        Advance(dt);
        return static_cast<float>(v);
    }
    // width in (0, 1): 0.5 is a square.
    float Pulse(double freq, double sampleRate, double width = 0.5) {
        const double dt = freq / sampleRate;
        double v = phase_ < width ? 1.0 : -1.0;
        v += Blep(phase_, dt);
        double p2 = phase_ - width;
        if (p2 < 0) p2 += 1.0;
        v -= Blep(p2, dt);
        Advance(dt);
        return static_cast<float>(v);
    }
    float Triangle(double freq, double sampleRate) {
        const double p = phase_;
        Advance(freq / sampleRate);
        return static_cast<float>(p < 0.5 ? 4.0 * p - 1.0 : 3.0 - 4.0 * p);
    }

private:
    void Advance(double dt) {
        phase_ += dt;
        phase_ -= std::floor(phase_);
    }
    static double Blep(double t, double dt) {
        if (dt <= 0) return 0;
        if (t < dt) {
            t /= dt;
            return t + t - t * t - 1.0;
        }
        if (t > 1.0 - dt) {
            t = (t - 1.0) / dt;
            return t * t + t + t + 1.0;
        }
        return 0;
    }

    static constexpr int kTable = 4096;
    double phase_;
};

}  // namespace ContentTools
