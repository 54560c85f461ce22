// The colour selector and its swatch table.
#include "graphics/colour_selector.h"

namespace rux {

namespace {

// Supplies the toolkit's colour selector with 56 swatches from one table in memory, shared by all
// selectors in the process. The selector reads and stores swatches through the three overrides,
// which pass the index on to the table functions. Changes last until a reset or the end of the
// process, as nothing is written to a file.
constexpr unsigned char kDefaults[kSwatchCount][3] = {
    {0, 0, 0},       {255, 255, 255}, {219, 219, 219}, {211, 211, 211}, {177, 177, 177}, {137, 137, 137}, {92, 92, 92},
    {66, 66, 66},    {207, 95, 95},   {211, 93, 138},  {151, 71, 124},  {223, 64, 183},  {237, 92, 221},  {193, 84, 215},
    {37, 19, 96},    {157, 141, 211}, {103, 28, 179},  {82, 47, 116},   {21, 64, 110},   {21, 110, 105},  {128, 183, 195},
    {12, 233, 233},  {61, 164, 181},  {173, 209, 209}, {136, 191, 136}, {139, 217, 151}, {81, 181, 82},   {122, 181, 81},
    {172, 209, 146}, {195, 209, 146}, {213, 219, 138}, {234, 239, 171}, {215, 189, 110}, {128, 92, 67},   {106, 61, 28},
    {104, 92, 11},   {120, 29, 139},  {100, 71, 96},   {149, 103, 136}, {131, 111, 125}, {107, 111, 133}, {107, 133, 133},
    {95, 112, 90},   {36, 64, 28},    {126, 108, 129}, {237, 149, 255}, {90, 86, 133},   {241, 233, 104}, {255, 86, 158},
    {54, 17, 32},    {49, 72, 25},    {54, 34, 17},    {245, 112, 122}, {71, 235, 163},  {211, 188, 213}, {189, 47, 193},
};

struct Table {
    t_jrgba entries[kSwatchCount];
    Table() { reset(); }
    // Dividing by 255.0 keeps the fraction: 151 becomes 0.592, where an integer division would
    // give 0.
    void reset() {
        for (int i = 0; i < kSwatchCount; ++i)
            entries[i] = {kDefaults[i][0] / 255.0, kDefaults[i][1] / 255.0, kDefaults[i][2] / 255.0, 1.0};
    }
};

// The table is built, with its defaults, on the first call.
Table &table() {
    static Table t;
    return t;
}

}  // namespace

t_jrgba colorswatches_get(int index) {
    if (index < 0 || index >= kSwatchCount) return {0, 0, 0, 1};
    return table().entries[index];
}

void colorswatches_set(int index, const t_jrgba &c) {
    // An index out of range is dropped, so no write can fall outside the array.
    if (index >= 0 && index < kSwatchCount) table().entries[index] = c;
}

void colorswatches_reset() { table().reset(); }

}  // namespace rux

ColourSelectorWithSwatches::ColourSelectorWithSwatches()
    : juce::ColourSelector(juce::ColourSelector::showAlphaChannel | juce::ColourSelector::showSliders |
                           juce::ColourSelector::showColourspace) {
    setName("Colour");
    // Sizing lays the selector out, which asks for the swatch count; in this body that call
    // already reaches the override below.
    setSize(300, 420);
}

int ColourSelectorWithSwatches::getNumSwatches() const { return rux::kSwatchCount; }

juce::Colour ColourSelectorWithSwatches::getSwatchColour(int index) const {
    const t_jrgba c = rux::colorswatches_get(index);
    // A toolkit colour holds 8 bits per component, so table values are rounded to the nearest
    // 1/255; the default 0.592 comes back as 151.
    return juce::Colour::fromFloatRGBA(static_cast<float>(c.red), static_cast<float>(c.green),
                                       static_cast<float>(c.blue), static_cast<float>(c.alpha));
}

void ColourSelectorWithSwatches::setSwatchColour(int index, const juce::Colour &colour) {
    rux::colorswatches_set(index, {colour.getFloatRed(), colour.getFloatGreen(), colour.getFloatBlue(),
                                   colour.getFloatAlpha()});
}
