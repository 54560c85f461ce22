// Bars, beats and units: the plain conversions for a time signature, the transport forms
// relative to its bar origin, and the names of the fixed units.
#include "timeunits.h"

#include <algorithm>
#include <cmath>

#include "rux_symbol.h"
#include "itm.h"

namespace rux {

namespace {

// The figures that both directions of conversion work from. They are doubles, so a beat need not
// be a whole number of ticks.
struct Signature {
    double num;  // beats per bar
    double L;    // ticks per beat
    double G;    // ticks per bar
};

// A time signature that the arithmetic can use: numerator and denominator at least 1.
Signature signature(long num, long denom) {
    Signature s{};
    s.num = static_cast<double>(std::max(num, 1L));
    // With a resolution of 480, 6/8 gives L = 4 / 8 * 480 = 240 and G = 6 * 240 = 1440.
    s.L = 4.0 / static_cast<double>(std::max(denom, 1L)) * itm_getresolution();
    s.G = s.num * s.L;
    return s;
}

// a mod b of the truncated values; 0 when b truncates to 0.
double trunc_mod(double a, double b) {
    // The divisor is tested after truncation, since a value below 1 turns into 0 and fmod by 0
    // gives NaN.
    double tb = std::trunc(b);
    return tb != 0 ? std::fmod(std::trunc(a), tb) : 0.0;
}

// Without a transport the conversions count in 4/4.
long numerator_of(t_itm *x) { return x ? x->numerator : 4; }
long denominator_of(t_itm *x) { return x ? x->denominator : 4; }

}  // namespace

// Splits the distance from the origin as a plain length (position 0), then adds the origin's own
// bar, beat and units and carries. All three out pointers must be valid. Without a transport the
// origin is bar 1, beat 1 at tick 0.
void itm_tickstobbu_offset(t_itm *x, double ticks, int32_t *bars, int32_t *beats, double *units) {
    x = itm_or_master(x);
    double o = x ? x->originticks : 0;
    double B0 = x ? x->originbars : 1, b0 = x ? x->originbeats : 1, u0 = x ? x->originunits : 0;
    Signature s = signature(numerator_of(x), denominator_of(x));
    t_atom_long B = 0, b = 0;
    double u = 0;
    itm_tickstobarbeatunits_timesig(numerator_of(x), denominator_of(x), ticks - o, &B, &b, &u, 0);
    double up = u0 + u;
    double bb = b;
    // A beat's worth of units carries into the beats, a bar's worth of beats into the bars.
    if (up >= s.L) {
        bb += 1;
        up -= s.L;
    }
    double bp = b0 + bb;
    double BB = B;
    // Beats run from 1 to num, so only a beat above num carries, while units count from 0 and
    // carry at L. In 4/4 with the origin on beat 3, two beats later gives 3 + 2 = 5, which becomes
    // beat 1 of the next bar.
    if (bp > s.num) {
        BB += 1;
        bp -= s.num;
    }
    *bars = time_trunc32(B0 + BB);
    *beats = time_trunc32(bp);
    *units = up;
}

// Takes the origin off each field, borrows where a field goes negative, converts the rest as a
// length and adds the origin's tick.
void itm_bbutoticks_offset(t_itm *x, int32_t bars, int32_t beats, double units, double *ticks) {
    x = itm_or_master(x);
    long num = numerator_of(x), den = denominator_of(x);
    double o = x ? x->originticks : 0;
    int32_t B0 = x ? x->originbars : 1, b0 = x ? x->originbeats : 1, u0 = x ? x->originunits : 0;
    Signature s = signature(num, den);
    double c = static_cast<double>(bars) - B0;
    if (c < 0) {
        // A bar before the origin's bar is converted from the signature alone; originticks plays
        // no part.
        itm_barbeatunitstoticks_timesig(num, den, bars, beats, units, ticks, 1);
        return;
    }
    double f = units - u0;
    double g = static_cast<double>(beats) - b0;
    if (f < 0) {
        // The units borrow before the beats, because this borrow can itself push the beats below
        // 0.
        g -= 1;
        f += s.L;
    }
    if (g < 0) {
        // With the origin at 1.3.0 in 4/4, position 2.1.0 starts as c = 1, g = -2 and becomes c =
        // 0, g = 2: two beats after the origin.
        g += s.num;
        c -= 1;
    }
    double t = 0;
    itm_barbeatunitstoticks_timesig(num, den, time_trunc32(c), time_trunc32(g), f, &t, 0);
    // A borrow can leave c at -1, which makes t negative: the position lies before the origin
    // after all.
    if (t >= 0) *ticks = t + o;
    else itm_barbeatunitstoticks_timesig(num, den, bars, beats, units, ticks, 1);
}

}  // namespace rux

using namespace rux;

extern "C" {

// A nonzero position numbers bars and beats from 1, otherwise they count from 0. Each out pointer
// may be null.
RUX_API void itm_tickstobarbeatunits_timesig(long num, long denom, double ticks, t_atom_long *bars,
                                             t_atom_long *beats, double *units, long position) {
    Signature s = signature(num, denom);
    double P = position ? 1 : 0;
    double T = ticks;
    double B = std::trunc(T / s.G);
    double b = 0, u = 0;
    if (T >= 0) {
        b = std::trunc((T - s.G * B) / s.L + P);
        // In 4/4 at 480 ticks per beat, 2500 ticks hold one bar (1920) and one more beat, with
        // 2500 mod 480 = 100 units: 1.1.100 as a length, 2.2.100 as a position.
        u = trunc_mod(T, s.L);
        B += P;
    } else {
        double a = std::fabs(T);
        double m = trunc_mod(a, s.L);
        // Before zero the units still count upward from the beat below, so -100 ticks has 480 -
        // 100 = 380 units.
        u = m == 0 ? 0 : s.L - m;
        // The whole bars are kept here because the position shift below changes B. Positions have
        // no bar 0: -100 ticks in 4/4 is -1.4.380.
        double before = std::fabs(B);
        double n = s.num;
        if (position) {
            B -= 1;
            n += 1;
        }
        b = std::trunc(n - (a - s.G * before) / s.L);
    }
    if (bars) *bars = time_trunc32(B);
    if (beats) *beats = time_trunc32(b);
    if (units) *units = u;
}

RUX_API void itm_barbeatunitstoticks_timesig(long num, long denom, long bars, long beats, double units,
                                             double *ticks, long position) {
    if (!ticks) return;
    Signature s = signature(num, denom);
    double B = static_cast<double>(bars), b = static_cast<double>(beats);
    if (bars >= 0) {
        if (position) {
            // A beat or bar of 0 is not shifted, so as a position 0.0.u gives the same ticks as
            // 1.1.u.
            if (b != 0) b -= 1;
            if (B != 0) B -= 1;
        }
        *ticks = s.G * B + s.L * b + units;
        return;
    }
    if (position) {
        // Bar -1 ends at tick 0 and so adds no whole bar. For -1.4.380 in 4/4, n is 0 and r is 4 -
        // 3 = 1, giving -480 + 380 = -100 ticks.
        B += 1;
        if (b != 0) b -= 1;
    }
    double n = -B;
    double r = std::max(s.num - b, 0.0);
    double t = -(s.G * n + s.L * r);
    if (units != 0) t += units;
    *ticks = t;
}

// Only positions are measured from the transport's bar origin; a length depends on the signature
// alone.
RUX_API void itm_tickstobarbeatunits(t_itm *x, double ticks, t_atom_long *bars, t_atom_long *beats, double *units,
                                     long position) {
    if (position) {
        int32_t B = 0, b = 0;
        double u = 0;
        itm_tickstobbu_offset(x, ticks, &B, &b, &u);
        if (bars) *bars = B;
        if (beats) *beats = b;
        if (units) *units = u;
        return;
    }
    t_itm *t = itm_or_master(x);
    itm_tickstobarbeatunits_timesig(numerator_of(t), denominator_of(t), ticks, bars, beats, units, 0);
}

RUX_API void itm_barbeatunitstoticks(t_itm *x, long bars, long beats, double units, double *ticks, long position) {
    if (!ticks) return;
    if (position) {
        // Bars and beats saturate at 32 bits here, the width that the origin arithmetic takes.
        itm_bbutoticks_offset(x, time_trunc32(static_cast<double>(bars)), time_trunc32(static_cast<double>(beats)),
                              units, ticks);
        return;
    }
    t_itm *t = itm_or_master(x);
    itm_barbeatunitstoticks_timesig(numerator_of(t), denominator_of(t), bars, beats, units, ticks, 0);
}

RUX_API long itm_isunitfixed(t_symbol *unit) {
    // The test is by symbol pointer. Seconds is not in the list, so a value left in that unit
    // would count as tick-based.
    const ItmSyms &s = itm_syms();
    return unit && (unit == s.ms || unit == s.hz || unit == s.hhmmss || unit == s.samples) ? 1 : 0;
}

}  // extern "C"
