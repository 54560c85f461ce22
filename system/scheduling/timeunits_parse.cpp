// Reading a time from atoms: numbers, note values, hours:minutes:seconds, bars.beats.units
// and trailing unit names.
#include <cstdlib>
#include <cstring>

#include "rux_atom.h"
#include "rux_quickmap.h"
#include "rux_symbol.h"
#include "itm.h"
#include "timeunits.h"

namespace rux {

namespace {

// Reads up to `count` integers separated by the given characters ("::." reads h:m:s.ms);
// stops at the first thing that does not fit. Values that do not fit a long saturate.
void scan_longs(const char *text, const char *separators, long *out, int count) {
    // Fields after the stopping point keep what the caller put there, so out has to be filled with
    // defaults beforehand.
    const char *p = text;
    for (int i = 0; i < count; ++i) {
        char *end = nullptr;
        long v = std::strtol(p, &end, 10);
        if (end == p) return;
        out[i] = v;
        p = end;
        // separators[i] stands after field i; nothing is expected after the last field, and text
        // following it is ignored.
        if (i + 1 < count) {
            if (*p != separators[i]) return;
            ++p;
        }
    }
}

// The working state of one itm_parse call. A reading may fill only ticks or only ms; the other
// then stays 0 and is handed out like that.
struct Parse {
    t_itm *x;
    long flags;
    double tempo;
    double sr;
    double ticks = 0;
    double ms = 0;
    t_symbol *unit = nullptr;
    t_itm_bbu bbu{0, 0, 0};
    char bbugiven = 0;

    // A beat is 480 ticks and lasts 60000 / tempo ms, so 240 ticks at tempo 120 are 250 ms.
    // ms_to_ticks is the exact inverse, and both need a nonzero tempo to give a usable result.
    double ticks_to_ms(double t) const { return 60000.0 / tempo * t / 480.0; }
    double ms_to_ticks(double m) const { return tempo / 60000.0 * m * 480.0; }
    bool position() const { return (flags & ITM_FLAG_POSITION) != 0; }

    void set_bbu(double bars, double beats, double units) {
        bbu.bars = time_trunc32(bars);
        bbu.beats = time_trunc32(beats);
        bbu.units = time_trunc32(units);
        // The ticks are computed from the units with their fraction, while the bbu record holds
        // them truncated. bbugiven then lets time_parsevalue mark the value as one to recompute
        // when the time signature changes.
        itm_barbeatunitstoticks(x, bbu.bars, bbu.beats, units, &ticks, position() ? 1 : 0);
        bbugiven = 1;
    }

    // One symbol: a note value, h:m:s.ms or bars.beats.units. Fills ticks or ms and the unit.
    void symbol_text(const char *text) {
        const ItmSyms &s = itm_syms();
        // The order of the tests decides: any text with an "n" is looked up as a note value, even
        // if it also holds a colon or a dot. A name not in the table leaves ticks at 0.
        if (std::strchr(text, 'n')) {
            void *value = nullptr;
            t_quickmap *map = itm_notevalues();
            // The table stores the length itself in the pointer, in ticks at 480 per beat. At a
            // resolution of 960 an entry of 240 becomes 480 ticks.
            if (map && quickmap_lookup_key1(map, gensym(text), &value) == RUX_ERR_NONE)
                ticks = static_cast<double>(reinterpret_cast<intptr_t>(value)) * itm_getresolution() / 480.0;
            unit = s.notevalues;
        } else if (std::strchr(text, ':')) {
            long v[4] = {0, 0, 0, 0};
            scan_longs(text, "::.", v, 4);
            // The fields fill from the left, so "1:30" is one hour and thirty minutes, 5400000 ms.
            // The last field counts milliseconds: "0:0:1.5" is 1005 ms, not 1500.
            ms = static_cast<double>(v[0]) * 3600000.0 + static_cast<double>(v[1]) * 60000.0 +
                 static_cast<double>(v[2]) * 1000.0 + static_cast<double>(v[3]);
            unit = s.hhmmss;
        } else if (std::strchr(text, '.')) {
            long v[3] = {0, 0, 0};
            scan_longs(text, "..", v, 3);
            set_bbu(static_cast<double>(v[0]), static_cast<double>(v[1]), static_cast<double>(v[2]));
            unit = s.bbu;
        } else {
            // Text without any of the marks gives 0 ticks. bbugiven stays 0, so the position
            // stored in a time value is not replaced.
            unit = s.bbu;
        }
    }

    // The one-symbol form, with the kind of result wanted.
    void one_symbol(const char *text, bool fixed, bool wantticks) {
        const ItmSyms &s = itm_syms();
        symbol_text(text);
        // Only the h:m:s form fills ms; the other forms fill ticks. This tells which side has to
        // be converted. If both wishes are set, fixed wins.
        bool hms = unit == s.hhmmss;
        if (fixed) {
            if (!hms) {
                // A note value of 480 ticks at tempo 120 becomes 500 ms, and the unit changes with
                // it.
                ms = ticks_to_ms(ticks);
                unit = s.ms;
            }
        } else if (wantticks) {
            if (hms) {
                ticks = ms_to_ticks(ms);
                unit = s.ticks;
            }
        } else if (hms) {
            // With neither wish the unit stays h:m:s, but ticks is filled as well.
            ticks = ms_to_ticks(ms);
        }
    }

    // A number followed by a unit name.
    void number_unit(double n, t_symbol *u) {
        const ItmSyms &s = itm_syms();
        // 2 Hz is a period of 500 ms, and 441 samples at 44100 are 10 ms. A zero frequency or
        // sample rate gives 0 instead of a division by zero.
        double hzms = n != 0 ? 1000.0 / n : 0.0;
        double sampms = sr != 0 ? n / (sr * 0.001) : 0.0;
        if (flags & ITM_FLAG_TICKS) {
            unit = s.ticks;
            if (u == s.ms) ticks = ms_to_ticks(n);
            else if (u == s.hz) ticks = ms_to_ticks(hzms);
            else if (u == s.ticks) ticks = n;
            else if (u == s.samples) ticks = ms_to_ticks(sampms);
            else if (u == s.seconds) ticks = ms_to_ticks(n * 1000.0);
            else {
                // For a unit without a conversion the number itself is taken as ticks and the unit
                // name is kept.
                ticks = n;
                unit = u;
            }
        } else if (flags & ITM_FLAG_FIXED) {
            // Ticks and seconds are turned into ms here, while hz and samples keep their own unit
            // next to the converted ms.
            unit = s.ms;
            if (u == s.ms) ms = n;
            else if (u == s.hz) {
                ms = hzms;
                unit = s.hz;
            } else if (u == s.ticks) ms = ticks_to_ms(n);
            else if (u == s.samples) {
                ms = sampms;
                unit = s.samples;
            } else if (u == s.seconds) ms = n * 1000.0;
            else ms = 0;
        } else {
            // Without a wanted kind just one side is filled, and time_parsevalue later tells from
            // the unit which one counts.
            unit = u;
            if (u == s.ms) ms = n;
            else if (u == s.hz) ms = hzms;
            else if (u == s.ticks) ticks = n;
            else if (u == s.samples) ms = sampms;
            else if (u == s.seconds) {
                // The unit must change to ms along with the number: itm_isunitfixed does not know
                // seconds, so time_parsevalue would otherwise mark the value as tick-based.
                ms = n * 1000.0;
                unit = s.ms;
            }
            // another fixed unit: 0 ms; any other unit: 0 ticks
        }
    }

    // Up to four numbers, as a time or as bars/beats/units. `given` is the trailing unit or null.
    void numbers(long ac, t_atom *av, t_symbol *given) {
        const ItmSyms &s = itm_syms();
        double v[4] = {0, 0, 0, 0};
        long n = ac < 4 ? ac : 4;
        // A symbol among the numbers counts as 0 but keeps its place, and atoms after the fourth
        // are ignored.
        for (long i = 0; i < n; ++i) v[i] = av[i].a_type == A_SYM ? 0.0 : atom_getfloat(av + i);
        if ((flags & ITM_FLAG_FIXED) || itm_isunitfixed(given)) {
            double h = 0, m = 0, sec = 0, milli = 0;
            // Up to three numbers are aligned on the seconds, unlike the text form: 1 30 is one
            // minute thirty, 90000 ms. Only a fourth number adds milliseconds.
            if (n == 1) sec = v[0];
            else if (n == 2) m = v[0], sec = v[1];
            else if (n == 3) h = v[0], m = v[1], sec = v[2];
            else if (n >= 4) h = v[0], m = v[1], sec = v[2], milli = v[3];
            ms = ((h * 60.0 + m) * 60.0 + sec) * 1000.0 + milli;
            unit = given && itm_isunitfixed(given) ? given : s.hhmmss;
            return;
        }
        double bars = 0, beats = 0, units = 0;
        // Fewer than three numbers are aligned on the units, so two of them are beats and units
        // with bar 0.
        if (n == 1) units = v[0];
        else if (n == 2) beats = v[0], units = v[1];
        else if (n >= 3) bars = v[0], beats = v[1], units = v[2];
        set_bbu(bars, beats, units);
        unit = given ? given : s.barsbeatsunits;
    }
};

bool is_unit_name(t_symbol *u) {
    const ItmSyms &s = itm_syms();
    return u == s.ms || u == s.ticks || u == s.bbu || u == s.barsbeatsunits || u == s.notevalues ||
           u == s.hhmmss || u == s.hz || u == s.samples || u == s.seconds;
}

}  // namespace

}  // namespace rux

using namespace rux;

extern "C" {

// Picks the reading from the number of atoms and a trailing symbol. On an empty list ticks and ms
// are set to 0, but the unit, bbu and bbugiven outputs are left alone.
RUX_API t_rux_err itm_parse(t_itm *x, long ac, t_atom *av, long flags, double *ticks, double *ms,
                            t_symbol **unit, t_itm_bbu *bbu, char *bbugiven) {
    if (ticks) *ticks = 0;
    if (ms) *ms = 0;
    if (ac <= 0 || !av) return RUX_ERR_GENERIC;
    // Tempo and sample rate are read once, so all conversions of this call agree.
    Parse p{x, flags, itm_tempo_of(x), itm_sr_of(x)};
    const ItmSyms &s = itm_syms();
    bool fixed = (flags & ITM_FLAG_FIXED) != 0;
    bool wantticks = (flags & ITM_FLAG_TICKS) != 0;
    t_symbol *last = av[ac - 1].a_type == A_SYM ? av[ac - 1].a_w.w_sym : nullptr;
    if (ac == 1) {
        if (last) {
            p.one_symbol(last->name, fixed, wantticks);
        } else if (wantticks) {
            p.ticks = atom_getfloat(av);
            p.unit = s.ticks;
        } else {
            p.ms = atom_getfloat(av);
            p.unit = s.ms;
        }
    } else if (last && is_unit_name(last)) {
        if (ac == 2 && av[0].a_type != A_SYM) {
            p.number_unit(atom_getfloat(av), last);
        } else if (ac == 2) {
            // A symbol in a unit: the unit decides whether the result is a fixed time or ticks.
            bool unitfixed = itm_isunitfixed(last) != 0;
            // The trailing unit overrides the flags here. A quarter note followed by ms is
            // converted to ms, and followed by hz it also gets its ms but is reported as hz.
            p.one_symbol(av[0].a_w.w_sym->name, unitfixed, !unitfixed);
            p.unit = last;
        } else {
            // The unit name is left out of the count, or it would be read as one more number, 0.
            p.numbers(ac - 1, av, last);
        }
    } else {
        p.numbers(ac, av, nullptr);
    }
    // The limit applies to the converted times; the bars, beats and units in bbu stay as they were
    // given.
    if (flags & ITM_FLAG_POSITIVE) {
        if (p.ticks < 0) p.ticks = 0;
        if (p.ms < 0) p.ms = 0;
    }
    if (ticks) *ticks = p.ticks;
    if (ms) *ms = p.ms;
    if (unit) *unit = p.unit;
    // Written only when bars, beats and units were read, so the caller's earlier record survives
    // other forms.
    if (bbu && p.bbugiven) *bbu = p.bbu;
    if (bbugiven) *bbugiven = p.bbugiven;
    return RUX_ERR_NONE;
}

}  // extern "C"
