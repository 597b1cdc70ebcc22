#pragma once

// Choosing between a picture's two sizes when drawing it.
//
// Every built-in picture comes painted at its own size (1x) and at twice
// that each way (2x). A context that puts more than one device pixel on a
// logical pixel (a high-density screen, a host's or the user's zoom, a zoomed
// snapshot) gets the 2x picture, drawn into the very logical rectangle the
// 1x one fills, so that its finer pixels reach the screen instead of the 1x
// ones enlarged. At exactly 1x the drawing is the 1x picture as ever.

#include <juce_graphics/juce_graphics.h>

namespace pictures
{
/** True when `g` puts more than one device pixel on a logical pixel. */
inline bool drawsAboveOneX (juce::Graphics& g)
{
    return g.getInternalContext().getPhysicalPixelScaleFactor() > 1.0f;
}

/** The size of picture to draw in `g`: 2 above 1x, else 1. */
inline int scaleFor (juce::Graphics& g) { return drawsAboveOneX (g) ? 2 : 1; }

/** As above for a picture that may have no 2x version (`png2x` null): such a
    picture is drawn as at 1x at every scale. */
inline int scaleFor (juce::Graphics& g, const void* png2x) { return png2x != nullptr ? scaleFor (g) : 1; }

/** True when a picture `pictureWidth` pixels wide, drawn `drawnWidth`
    logical pixels wide in `g`, would be enlarged on the device: only then
    has its 2x version more to show. (Drawn smaller, the 1x picture already
    has a pixel for every device pixel.) */
inline bool enlarges (juce::Graphics& g, float pictureWidth, float drawnWidth)
{
    return g.getInternalContext().getPhysicalPixelScaleFactor() * drawnWidth > pictureWidth;
}

/** The decoded picture for `scale`: the 2x one when the scale is 2 and its
    bytes decode, else the 1x one. The image cache shares one decoding per
    pointer. */
inline juce::Image load (int scale, const void* png1x, int size1x, const void* png2x, int size2x)
{
    if (scale == 2 && png2x != nullptr && size2x > 0)
        if (auto image = juce::ImageCache::getFromMemory (png2x, size2x); image.isValid())
            return image;
    return png1x != nullptr && size1x > 0 ? juce::ImageCache::getFromMemory (png1x, size1x) : juce::Image();
}

/** A picture to fill a logical `width` x `height` at `scale`: `current` when it
    already has `scale` times that size, else the picture for the scale
    rescaled to it. Keeping the result makes later paints at the same scale
    rescale nothing; a move to the other scale makes it afresh. */
inline juce::Image fitted (const juce::Image& current, int scale, int width, int height, const void* png1x, int size1x,
                           const void* png2x, int size2x, juce::Graphics::ResamplingQuality quality)
{
    if (current.isValid() && current.getWidth() == width * scale && current.getHeight() == height * scale)
        return current;
    return load (scale, png1x, size1x, png2x, size2x).rescaled (width * scale, height * scale, quality);
}

/** Draws `image` over the logical rectangle `area`: as it is when it has the
    rectangle's size (the 1x case, drawn exactly as drawImageAt draws it),
    else scaled to fill it. A 2x picture in a context at 2x lands pixel for
    pixel on the device. */
inline void drawInto (juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> area)
{
    if (! image.isValid() || area.isEmpty())
        return;
    if (image.getWidth() == area.getWidth() && image.getHeight() == area.getHeight())
    {
        g.drawImageAt (image, area.getX(), area.getY());
        return;
    }
    g.drawImageTransformed (image, juce::AffineTransform::scale ((float) area.getWidth() / (float) image.getWidth(),
                                                                 (float) area.getHeight() / (float) image.getHeight())
                                       .translated ((float) area.getX(), (float) area.getY()));
}
} // namespace pictures
