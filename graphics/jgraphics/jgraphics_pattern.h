// The pattern classes: a solid colour, a linear or radial gradient, a tiled image.
#pragma once

#include <vector>

#include "graphics/jgraphics/jgraphics_internal.h"

struct t_jpattern_solid final : t_jpattern {
    t_jrgba colour;          // as given, not clamped
    juce::Colour clamped;    // made with the first brush

    explicit t_jpattern_solid(const t_jrgba &c);
    t_jgraphics_pattern_type type() const override;
    const juce::FillType &make_brush(const juce::AffineTransform &t, double opacity,
                                     const juce::Rectangle<float> &visible) override;
};

struct t_jpattern_gradient final : t_jpattern {
    // The stops as given, ordered by offset (stops at one offset in the order they came).
    struct Stop {
        double offset;
        juce::Colour colour;
    };
    std::vector<Stop> stops;
    // The end points and the stops, with the first and last colours held out to 0 and 1.
    juce::ColourGradient gradient;
    double radius0 = 0;
    double radius1 = 0;

    t_jpattern_gradient(float x1, float y1, float x2, float y2, bool radial);
    void add_stop(double offset, juce::Colour colour);
    // The colour the gradient shows at a device point for its end points in device space.
    juce::Colour colour_at(juce::Point<float> at, juce::Point<float> start, juce::Point<float> end) const;
    t_jgraphics_pattern_type type() const override;
    const juce::FillType &make_brush(const juce::AffineTransform &t, double opacity,
                                     const juce::Rectangle<float> &visible) override;
};

struct t_jpattern_image final : t_jpattern {
    t_jsurface *surface;             // one reference held
    juce::Image source;              // the surface's image at creation
    juce::Image transformed;         // the source drawn through the brush transform, or none
    juce::AffineTransform cached;    // the brush transform of the transformed image
    double anchor_x = 0;
    double anchor_y = 0;

    explicit t_jpattern_image(t_jsurface *s);
    ~t_jpattern_image() override;
    t_jgraphics_pattern_type type() const override;
    const juce::FillType &make_brush(const juce::AffineTransform &t, double opacity,
                                     const juce::Rectangle<float> &visible) override;

private:
    juce::FillType build(const juce::AffineTransform &t);
};
